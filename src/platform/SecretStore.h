#pragma once

#include <QString>

#include <optional>

// Secrets (the sync password) kept by the desktop's secret store, the keyring, under the
// program's name. Where no secret store runs, a secret is kept in this process's memory for
// this run only and never reaches a file: the user types it again at the next start.
//
// None runs when the store gives any error other than "no such entry" (no session bus, no
// keyring service, access refused), or gives no answer within the timeout: a locked keyring
// can wait for its unlocking prompt forever. From then on this run asks it no more and uses
// the memory alone, so that no later call waits again.
//
// Each call waits for the store's answer in an event loop of its own that leaves the user's
// input aside; call from the thread of the event loop.
namespace SecretStore
{

enum class Where { Keyring, Memory };

// Where `secret` went under `key`.
Where write(const QString& key, const QString& secret);
// The secret under `key`, or nothing when there is none.
std::optional<QString> read(const QString& key);
void remove(const QString& key);

// Whether the desktop's store answered every call so far (true until one failed).
bool keyringRuns();

// How long a call waits for the store's answer.
constexpr int TimeoutMs = 5000;

} // namespace SecretStore
