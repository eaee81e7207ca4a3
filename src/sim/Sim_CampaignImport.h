// The outbound campaign service's automatic import: for each campaign whose automatic import is
// on, the files of its FTP input folder that match the pattern are read through the campaign's
// import schema; each file makes a running instance of the campaign holding the file's contact
// records; the file is then deleted or renamed as configured and a receipt is written when asked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Velmsim;

struct Sim_Campaign_Import_Result {
  std::string file;          // the file's name in the input folder
  std::string instance;      // the instance made, empty when the file was refused
  std::int32_t records = 0;  // records taken
  std::int32_t refused = 0;  // rows whose main number was missing or of a wrong length
  std::string error;         // why the file was refused
};

// One pass over every campaign, as the service's timer runs it.
std::vector<Sim_Campaign_Import_Result> sim_poll_campaign_imports(Velmsim& sim);
