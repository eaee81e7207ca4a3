// The systems a new analog device can hang on: "VelmHeron Master" first (id -1), then the branch
// systems by name with their ids. Replaceable (tests).
#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

std::function<QList<QPair<QString, int>>()>& DeviceVelmSystems();
