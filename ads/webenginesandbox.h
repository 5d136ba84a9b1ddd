#pragma once

#include <QByteArray>
#include <QStringList>

// Whether the web engine can start in this process. Chromium does not report
// a sandbox it cannot use: it ends the whole program (as root without
// --no-sandbox, or without user namespaces to build its sandbox from). So the
// panel asks first, and shows only its picture where the answer is no. The
// program never switches the sandbox off itself; a user or a test may, through
// the web engine's own environment variables.
struct SandboxFacts
{
    bool SandboxSwitchedOff = false; // the user asked for no sandbox
    bool Root = false;
    bool UserNamespaces = true; // this process may make a user namespace
};

bool WebEngineCanStart(const SandboxFacts &facts);

// Whether --no-sandbox reaches the web engine: through QTWEBENGINE_DISABLE_SANDBOX,
// QTWEBENGINE_CHROMIUM_FLAGS or the program's arguments after --webEngineArgs.
bool SandboxSwitchedOff(bool disableSandboxSet, const QByteArray &chromiumFlags,
                        const QStringList &arguments);

// The facts of this process (the namespace probe runs at most once).
SandboxFacts CurrentSandboxFacts();
