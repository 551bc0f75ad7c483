#pragma once
// The program's own resources (icons, help pages), compiled into the Qt layer's library.

namespace tovel::ui {

// Registers the resources; a static library's are not registered by themselves. Safe to call
// more than once.
void RegisterProgramResources();

} // namespace tovel::ui
