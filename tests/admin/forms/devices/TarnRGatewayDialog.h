// The device profiles dialog's part of the velmsim test, in a unit of its own (the plug-in
// boundary and the server records do not share a unit).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TDeviceProfileList;
class TResidentDeviceList;

// Makes the "Branch gateway" TarnR Maple profile in the dialog over the lists and applies it;
// empty on success, else what failed.
QString MakeGatewayProfile(TDeviceProfileList& profiles, TResidentDeviceList& devices);
// Opens the named profile in the dialog; the answers of the filter and route table finds.
QList<int> FindGatewayRows(TDeviceProfileList& profiles, TResidentDeviceList& devices, const QString& name);

class QDialog;
// In the profiles dialog: a new TarnR Beech profile "VLAN phones" with VLANs on, class of service
// 3, VLAN A = 100 untagged on P1 (and, by default, LAN) and VLAN B = 200 tagged on P1 and LAN,
// then OK.
int TarnBaseVlanProfileScript(QDialog* d);
// In the new-device wizard: one TarnR Beech device of "VLAN phones" with its MAC and greeting.
int TarnBaseVlanDeviceScript(QDialog* d);
// In the device editor: the device's profile and greeting as its frame shows them, then Cancel.
QStringList TarnBaseDeviceShown(QDialog* d);
// The wizard adds a range of three TarnR Beech devices "rb" from 5 in the plug-in's range frame;
// the second page's caption goes to `caption`.
int TarnBaseRangeScript(QDialog* d, QString& caption);
// Opens the named profile in the dialog; VLAN support, then the ID, P1 and LAN cells of rows A
// and B as the frame shows them.
QStringList TarnBaseVlanCells(TDeviceProfileList& profiles, TResidentDeviceList& devices, const QString& name);
