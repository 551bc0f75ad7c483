"""The help window as a screen reader meets it, over AT-SPI.

  help.py form    a window "tovel Help" (a dialog) whose text names every field with what it
                  accepts, on the form's page
  help.py range   the same window on the page of the range message

Exits 0 when everything holds; prints one line per failure otherwise.
"""

import sys

import pyatspi

from accessibility import FIELDS, application, check, descendants, failures, text_of, wait_for

PAGE_TITLES = {"form": "Making a map template", "range": "A number out of range"}


# A read-only text reads as a label in Qt 6.4, an editable one as a text.
TEXT_ROLES = {pyatspi.ROLE_TEXT, pyatspi.ROLE_LABEL}


def page(window):
    """The node that holds the page: the first text, named by the page's title."""
    texts = [n for n in descendants(window) if n.getRole() in TEXT_ROLES and text_of(n)]
    return texts[0] if texts else None


def page_text(window):
    node = page(window)
    return text_of(node) if node is not None else ""


def help_window(app, title):
    """The help window once its text shows the page titled title."""
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        if (window is not None and window.name == "tovel Help"
                and title in page_text(window)):
            return window
    return None


def main():
    mode = sys.argv[1]
    title = PAGE_TITLES[mode]
    app = wait_for(application, "the application 'tovel'")
    window = wait_for(lambda: help_window(app, title), f"the help window on '{title}'")
    check(window.getRole() == pyatspi.ROLE_DIALOG,
          f"the help window reads as {window.getRoleName()}, not as a dialog")
    check(page(window).name == title, f"the page is named {page(window).name!r}, not {title!r}")
    text = page_text(window)
    for label, accepts in FIELDS:
        check(label in text and accepts in text,
              f"the page does not say that {label} takes {accepts}")
    print("\n".join(f"FAIL: {failure}" for failure in failures)
          or f"PASS: the help window on the {mode} page as AT-SPI reads it")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
