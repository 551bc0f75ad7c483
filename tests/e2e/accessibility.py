"""What a screen reader learns about the running form over AT-SPI.

  accessibility.py form      every field's name, label and description; the default button;
                             "Brows..." read as "Browse"; the help key heard once, as the
                             form's description, and not after each button
  accessibility.py message   the open message box and its text

Exits 0 when everything holds; prints one line per failure otherwise.
"""

import sys
import time

import pyatspi

# The labels and what each field accepts, in the form's order (FIELDS in tovel(1)).
FIELDS = [
    ("FILE NAME", "path of the file to write"),
    ("NAME", "text of at most 12 letters; accented letters such as \u00e9 count as two, "
             "Japanese and Chinese as three"),
    ("DESIGN", "text of at most 16 letters; accented letters such as \u00e9 count as two, "
               "Japanese and Chinese as three"),
    ("LEVEL", "whole number from 1 to 5"),
    ("LIMIT", "whole number from 1 to 9999"),
    ("WIDTH", "whole number from 1 to 250"),
    ("HEIGHT", "whole number from 1 to 250"),
    ("SIZE", "whole number from 1 to 5"),
    ("TYPE", "whole number from 0 to 6"),
]

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def descendants(node):
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def wait_for(find, what, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = find()
        if found is not None:
            return found
        time.sleep(0.2)
    print(f"FAIL: {what} not found over AT-SPI")
    sys.exit(1)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        # The one that holds the form: a toolkit loaded but unused may register an empty one.
        if app is not None and app.name == "tovel" and app.childCount > 0:
            return app
    return None


def window_named(app, name, roles):
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        if window is not None and window.name == name and window.getRole() in roles:
            return window
    return None


def text_of(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return ""
    return text.getText(0, -1)


def check_form(form):
    check(form.description == "F1: help",
          f"form: description {form.description!r}, expected 'F1: help'")
    nodes = list(descendants(form))
    fields = [n for n in nodes if n.getRole() == pyatspi.ROLE_TEXT]
    check(len(fields) == len(FIELDS), f"{len(fields)} text fields, expected {len(FIELDS)}")
    for field, (label, description) in zip(fields, FIELDS):
        check(field.name == label, f"field named {field.name!r}, expected {label!r}")
        check(field.description == description,
              f"{label}: description {field.description!r}, expected {description!r}")
        targets = [
            relation.getTarget(j)
            for relation in field.getRelationSet()
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
            for j in range(relation.getNTargets())
        ]
        check(len(targets) == 1, f"{label}: {len(targets)} labelled-by targets, expected 1")
        for target in targets:
            check(target.getRole() == pyatspi.ROLE_LABEL and target.name == label,
                  f"{label}: labelled by {target.getRoleName()} {target.name!r}")

    buttons = {n.name: n for n in nodes if n.getRole() == pyatspi.ROLE_PUSH_BUTTON}
    check(sorted(buttons) == ["Browse", "Cancel", "OK"], f"buttons {sorted(buttons)}")
    for name, button in buttons.items():
        check(button.description == "", f"{name}: description {button.description!r}")
    defaults = [name for name, b in buttons.items()
                if b.getState().contains(pyatspi.STATE_IS_DEFAULT)]
    check(defaults == ["OK"], f"default buttons {defaults}, expected ['OK']")


def check_message(box):
    texts = [box.name, box.description] + [
        n.name for n in descendants(box)] + [text_of(n) for n in descendants(box)]
    check("Please enter an integer." in texts,
          f"the box reads {[t for t in texts if t]}, not 'Please enter an integer.'")


def main():
    mode = sys.argv[1]
    app = wait_for(application, "the application 'tovel'")
    if mode == "form":
        check_form(wait_for(lambda: window_named(app, "tovel", {pyatspi.ROLE_DIALOG}),
                            "the form"))
    else:
        # The box is captioned with the program's name, as is the form; it is the alert.
        check_message(wait_for(
            lambda: window_named(app, "tovel", {pyatspi.ROLE_ALERT}), "the message box"))
    for failure in failures:
        print(f"FAIL: {failure}")
    if not failures:
        print(f"PASS: {mode} as AT-SPI reads it")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
