// The host's side of plug-in frames and module calls: showing, reusing, hiding and freeing the
// frames modules make; the messages VelmAdmin sends a frame; module calls for validation and
// system-parameter updates mapped onto the program's conflict model.
//
// A frame a module made is a QObject (a widget) that carries its IPluginFrame in the dynamic
// property DP_FRAME_PROPERTY. The window showing it keeps one frame variable per kind, parents
// the widget into its own layout, lends itself as IPluginFrameContainer (a servant too), and
// hands the frame back through PluginFrame_Free, never deleting it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "AdminKitExport.h"
#include "common/VelmStatedObject.h"
#include "plugins/sdk/DevicePluginSDK.h"

// ---- conflict mapping ----
VELM_ADMINKIT_EXPORT TObjectConflictType CL2OCT(int level);
VELM_ADMINKIT_EXPORT TConflictLevel OCT2CL(int type);
// What a plug-in passes to SetConflict, made safe: out-of-range values become none / logical.
VELM_ADMINKIT_EXPORT TConflictLevel SafeConflictLevel(int value);
VELM_ADMINKIT_EXPORT TConflictKind SafeConflictKind(int value);

// ---- frames ----
// The flag set holding only the flag when the condition holds.
VELM_ADMINKIT_EXPORT TPluginFrameFlags GetPFF(bool condition, TPluginFrameFlag flag);
// The loaded module of the device type; null when none.
VELM_ADMINKIT_EXPORT IDevicePluginModule* ModuleForDeviceType(const QString& deviceType);
// The frame's boundary interfaces (null for an object that is no plug-in frame).
VELM_ADMINKIT_EXPORT IPluginFrame* PluginFrameIntf(QObject* frame);
VELM_ADMINKIT_EXPORT IPluginDeviceFrame* PluginDeviceFrameIntf(QObject* frame);
VELM_ADMINKIT_EXPORT IPluginProfileFrame* PluginProfileFrameIntf(QObject* frame);
VELM_ADMINKIT_EXPORT QString DeviceTypeForFrame(QObject* frame);

// Reuses the frame when it belongs to the device type (hiding what it shows), else frees it and
// has the type's module make one; then shows the device. False without a module or frame.
VELM_ADMINKIT_EXPORT bool PluginFrame_SmartShowDevice(const QString& deviceType, IPluginFrameContainer* container,
                                                      IDevice* device, QObject*& frame, TPluginFrameFlags flags,
                                                      IDeviceProfileList* profiles);
VELM_ADMINKIT_EXPORT bool PluginFrame_SmartShowProfile(const QString& deviceType, IPluginFrameContainer* container,
                                                       IDeviceProfile* profile, QObject*& frame, TPluginFrameFlags flags);
VELM_ADMINKIT_EXPORT void PluginFrame_HideDevice(QObject* frame);
VELM_ADMINKIT_EXPORT void PluginFrame_HideProfile(QObject* frame);
// Detaches the frame from its parent and hands it to its module's FreeFrame; clears the variable.
VELM_ADMINKIT_EXPORT void PluginFrame_Free(QObject*& frame);
// The non-empty texts joined with the separator.
VELM_ADMINKIT_EXPORT QString ConstructMessageString(const QStringList& texts, const QString& separator);

// ---- frame messages ----
VELM_ADMINKIT_EXPORT std::int32_t DPF_GetRangeStartNumber(IPluginFrame* frame);
VELM_ADMINKIT_EXPORT void DPF_SetMaxAnalogPortId(IPluginFrame* frame, std::int32_t value);
VELM_ADMINKIT_EXPORT void DPF_NameChanged(IPluginFrame* frame, const QString& name);
VELM_ADMINKIT_EXPORT QString DPF_GetActiveTab(IPluginFrame* frame);
VELM_ADMINKIT_EXPORT void DPF_SetActiveTab(IPluginFrame* frame, const QString& tab);
VELM_ADMINKIT_EXPORT std::int32_t DPF_GetRangeStartNumber(QObject* frame);
VELM_ADMINKIT_EXPORT void DPF_SetMaxAnalogPortId(QObject* frame, std::int32_t value);
VELM_ADMINKIT_EXPORT void DPF_NameChanged(QObject* frame, const QString& name);
VELM_ADMINKIT_EXPORT QString DPF_GetActiveTab(QObject* frame);
VELM_ADMINKIT_EXPORT void DPF_SetActiveTab(QObject* frame, const QString& tab);

// ---- module calls ----
// The verdict into the object's internal conflict (type, details, sub-type 0); no module: none.
VELM_ADMINKIT_EXPORT void DPMod_ValidateProfile(IDevicePluginModule* module, IDeviceProfile* profile,
                                                IDevicePluginServant* servant, TConflictDetails& conflict);
VELM_ADMINKIT_EXPORT void DPMod_ValidateDevice(IDevicePluginModule* module, IDevice* device, IDeviceProfile* profile,
                                               IDevicePluginServant* servant, TConflictDetails& conflict);
VELM_ADMINKIT_EXPORT void DPMod_ValidateDevice(IDevicePluginModule* module, IDevice* device, TProfileHandle prepared,
                                               IDevicePluginServant* servant, TConflictDetails& conflict);
VELM_ADMINKIT_EXPORT TProfileHandle DPMod_PrepareProfile(IDevicePluginModule* module, IDeviceProfile* profile,
                                                         IDevicePluginServant* servant);
// A handle without a module is an internal error (std::logic_error).
VELM_ADMINKIT_EXPORT void DPMod_FreePreparedProfile(IDevicePluginModule* module, TProfileHandle handle);
VELM_ADMINKIT_EXPORT bool DPMod_UpdateVelmConfigInProfile(IDevicePluginModule* module, IDeviceProfile* profile,
                                                          IDevicePluginServant* servant,
                                                          const TVelmConfigChangeList& changes);
VELM_ADMINKIT_EXPORT bool DPMod_IsConfigParameterUsedByProfile(IDevicePluginModule* module, IDeviceProfile* profile,
                                                               IDevicePluginServant* servant,
                                                               TVelmConfigParameter parameter, const QString& value,
                                                               std::uint32_t data);
