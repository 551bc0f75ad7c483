#pragma once
// Leaving no runtime folder behind that Qt made for this run.

namespace tovel::ui::platform {

// Without a usable XDG_RUNTIME_DIR Qt makes a runtime folder and leaves it there: the folder
// XDG_RUNTIME_DIR names when that is missing (whatever the path), else "runtime-<user>" in the
// temporary folder (XDG_RUNTIME_DIR unset, as under su or cron, or not a private folder). While
// it lives, remembers which of those was not there before, and removes what the run made, as
// long as it is empty: as soon as the application object exists (Qt makes the folder while
// building it), and again in every way the run ends that runs code: at the end of the scope,
// when no display can be reached, and when the toolkit itself ends the process with exit() (a
// display lost while a window is up).
class ScopedRuntimeFolder final
{
public:
    ScopedRuntimeFolder();
    ~ScopedRuntimeFolder();
    ScopedRuntimeFolder(const ScopedRuntimeFolder&) = delete;
    ScopedRuntimeFolder& operator=(const ScopedRuntimeFolder&) = delete;
};

// Removes the folders a living ScopedRuntimeFolder remembers, where they are empty. Only system
// calls on what was stored before: safe in an exit handler and just before the process ends.
void RemoveRuntimeFoldersMadeHere();

} // namespace tovel::ui::platform
