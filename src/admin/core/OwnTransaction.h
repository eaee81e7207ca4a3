// Work sent to the system in a transaction of its own.
#pragma once

#include <functional>

class QWidget;

// Runs `work` in a transaction of its own: committed when it returns, abandoned when it throws
// (the exception passes on).
void InOwnTransaction(const std::function<void()>& work);

// The same while the progress dialog "Saving Data into the Database ..." shows `steps` steps.
void SaveInOwnTransaction(QWidget* owner, int steps, const std::function<void()>& work);
