// The codec profiles as their editor and window work on them: a profile's codecs as one ordered
// list grouped by secure and unsecured media (with the group headers the editor shows), the codecs
// still available, the rebuild of the profile's media, the checks before OK, and what keeps a
// profile from being deleted.
#pragma once

#include "kdb/modules/CallRouting.h"

#include <QString>

#include <vector>

QString FormatCodec(KDB_CallRouting::TCodecType type, bool secure);

struct TSortedCodec {
  bool Is_Secure = false;
  KDB_CallRouting::TCodecType CodecType = KDB_CallRouting::TCodecType::CT_PCMU;
  QString AsString() const { return FormatCodec(CodecType, Is_Secure); }
  bool operator==(const TSortedCodec& o) const { return Is_Secure == o.Is_Secure && CodecType == o.CodecType; }
};

// The eight codecs that exist: per type the unsecured one, then the secure one.
const std::vector<TSortedCodec>& AvCodecs();

// The selected codecs in priority order; the codecs of one kind are always contiguous.
class TSortedCodecList {
public:
  struct TRow {
    bool Header = false;
    bool Secure = false;
    int Index = -1;  // into Items, -1 for a header
    QString Text;
  };

  std::vector<TSortedCodec> Items;

  void FromProfile(const KDB_CallRouting::TCodecProfile& profile);
  // One medium per kind present, the first for the kind of the first codec.
  void ToProfile(KDB_CallRouting::TCodecProfile& profile) const;
  // A header ("Secure codecs" or "Unsecure codecs") before each group, then its codecs.
  std::vector<TRow> Rows() const;
  // The codecs not selected, in the order of AvCodecs.
  std::vector<TSortedCodec> Available() const;
  // After the last codec of its kind, or at the end when the kind has no group yet.
  void Add(const TSortedCodec& codec);
  void Remove(int index);
  // Moves at a display row: a codec changes place with its neighbour inside its group; with two
  // groups, the first header moved down or the second moved up swaps the groups. The row that
  // shows the moved item afterwards, -1 when the move is not possible.
  int MoveUp(int row);
  int MoveDown(int row);
  bool CanMoveUp(int row) const;
  bool CanMoveDown(int row) const;

private:
  bool HasBothGroups() const;
  void SwapGroups();
};

// The first refusal of the editor's OK, empty when none.
QString CheckCodecProfileEdit(const QString& name, const TSortedCodecList& codecs,
                              const KDB_CallRouting::TCodecProfilesConfig& profiles,
                              const KDB_CallRouting::TCodecProfile* self);

// What uses the profile, empty when nothing: "exceptions list", "codec for different locations",
// "codec for same location" (in this order), else a SIP server or ITSP that refers to it, named
// "SIP Server or ITSP \"<name>\"".
QString CodecProfileUse(int id, const KDB_CallRouting::TLocationCodecs& codecs, const KDB_CallRouting::TITSPConfig* itsp);
