#pragma once

#include <memory>

class Frm_Main;
class SettingsStore;
struct AppState;

// The program's start: reads the settings into the state, builds the main window and runs its
// load sequence. Gives the loaded window, not yet shown, or nothing when the program must end
// (no usable database); in that case nothing has been saved.
std::unique_ptr<Frm_Main> StartUp(AppState& state, SettingsStore& settings);
