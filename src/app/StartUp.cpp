#include "app/StartUp.h"

#include "core/Password.h"
#include "core/Settings.h"
#include "ui/AppState.h"
#include "ui/main/Frm_Main.h"

std::unique_ptr<Frm_Main> StartUp(AppState& state, SettingsStore& settings)
{
    state.AppTitle = appTitle();
    readStartupSettings(settings, state);
    // A password left in the clear by an older version is replaced by its hash at once. When
    // hashing fails (it needs its memory) the clear one stays as it is, and the lock compares
    // against it: an empty hash stored instead would let an empty answer unlock.
    if (!state.Password.isEmpty() && !Password::isHash(state.Password)) {
        const QString hashed = Password::hash(state.Password);
        if (Password::isHash(hashed)) {
            state.Password = hashed;
            settings.write(QStringLiteral("Security"), QStringLiteral("Pass"), state.Password);
        }
    }

    auto window = std::make_unique<Frm_Main>(state, settings);
    if (window->Form_Load() == Frm_Main::LoadResult::EndProgram)
        return nullptr;
    window->setWindowTitle(state.AppTitle);
    return window;
}
