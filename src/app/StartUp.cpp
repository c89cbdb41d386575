#include "app/StartUp.h"

#include "app/AppState.h"
#include "app/Settings.h"
#include "ui/main/Frm_Main.h"

std::unique_ptr<Frm_Main> StartUp(AppState& state, SettingsStore& settings)
{
    state.AppTitle = appTitle();
    readStartupSettings(settings, state);

    auto window = std::make_unique<Frm_Main>(state, settings);
    if (window->Form_Load() == Frm_Main::LoadResult::EndProgram)
        return nullptr;
    window->setWindowTitle(state.AppTitle);
    return window;
}
