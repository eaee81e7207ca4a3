// Edited profile and device lists for the profiles dialog tests, behind plain calls (the test
// reads the plug-in boundary, which does not share a unit with the server records).
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class TDeviceProfilesModel;

struct TProfilesFixture {
  TProfilesFixture();
  ~TProfilesFixture();
  // A stored profile of the type; returns its id (the database part).
  int AddProfile(const char* name, const char* type, bool isDefault);
  // A stored device of the profile.
  void AddDevice(const char* uniqueId, int profileId);
  TDeviceProfilesModel& Model();
  int ProfileCount() const;
  // "name:state" of every profile in list order (state 0 initial, 1 new, 2 deleted, 3 modified).
  QStringList States() const;
  // The stored bytes of the name of the profile at the list position.
  QByteArray NameBytes(int index) const;
  // The settings text of the profile at the list position.
  QByteArray Custom(int index) const;
  // The Custom text of the profile of that name (empty when there is none).
  QByteArray Custom(const QString& name) const;

  struct Impl;
  std::unique_ptr<Impl> d;
};
