// The device profiles dialog's part of the velmsim test, in a unit of its own (the plug-in
// boundary and the server records do not share a unit).
#pragma once

#include <QList>
#include <QString>

class TDeviceProfileList;
class TResidentDeviceList;

// Makes the "Branch gateway" TarnR Maple profile in the dialog over the lists and applies it;
// empty on success, else what failed.
QString MakeGatewayProfile(TDeviceProfileList& profiles, TResidentDeviceList& devices);
// Opens the named profile in the dialog; the answers of the filter and route table finds.
QList<int> FindGatewayRows(TDeviceProfileList& profiles, TResidentDeviceList& devices, const QString& name);
