// What the small central lists read from the call-routing module, as plain values. Kept apart from
// the central lists' headers: the module mirrors and the program's record ids are not read by one
// translation unit.
#pragma once

#include <QString>

#include <optional>

namespace KDB_CallRouting {
class TDialPlan;
}

// The global dial plan, or else the special one, has an entry for the number.
bool DialPlanHasEntryFor(const QString& number);
// The page-server extension of the plan's first page-server entry (its pattern cut to 31
// characters), or nullopt when the plan has none; a null plan is the global one.
std::optional<QString> PageServerExtensionOf(const KDB_CallRouting::TDialPlan* plan);
