// Feeds arbitrary bytes to the contact-file reader as a file with a header line and as one
// without, through schemas that use every kind of column.
#include "OccContactFiles.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace occfile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TOccContactFileLimits limits;
  limits.max_file_bytes = 1 << 16;

  TOccImportSchema named;
  named.coltype = cmt_occ_name;
  named.cnr = {{0, {cmt_occ_name, "Phone", true}}, {2, {cmt_occ_number, "3", false}}};
  named.cf = {{1, {cmt_occ_name, "Name", false}}};
  named.sf = {{sf_occ_calltime, {cmt_occ_name, "Time", false}},
              {sf_occ_priority, {cmt_occ_name, "Prio", false}}};
  named.maxcnrlen = 24;
  OccReadContacts(named, text, limits);

  TOccImportSchema numbered = named;
  numbered.coltype = cmt_occ_number;
  numbered.cnr = {{0, {0, "1", false}}};
  numbered.cf = {{1, {0, "2", false}}};
  numbered.sf = {{sf_occ_calltime, {0, "3", false}}, {sf_occ_priority, {0, "4", false}}};
  OccReadContacts(numbered, text, limits);
  return 0;
}
