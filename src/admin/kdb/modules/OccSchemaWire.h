// The contact-file schemas of a campaign as the system stores them (the module's server records)
// turned into the schemas the contact-file reader and writer take. A field counts only when its
// change flag says it was sent, as everywhere the mirror reads server records.
#pragma once

#include "KDB_Occ.h"
#include "OccContactFiles.h"

occfile::TOccImportSchema OccImportSchemaFromWire(const Occ_TImportConversion& wire);
occfile::TOccExportSchema OccExportSchemaFromWire(const Occ_TExportConversion& wire);
