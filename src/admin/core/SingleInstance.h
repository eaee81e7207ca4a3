// One copy of the program per user unless "new" is given: the first copy listens on a local
// socket in the user's private runtime folder; a later copy asks it to come to the front and ends.
#pragma once

#include <QObject>

class QLocalServer;

// True when a running copy was found (and asked to restore itself).
bool TryToActivatePreviousInstance();
// Starts listening for later copies (the first copy, before its login); `mainForm`, once given,
// is the window a request restores; before it the window shown (the login dialog) comes to the
// front.
void StartInstanceServer(QObject* mainForm);
void StopInstanceServer();
