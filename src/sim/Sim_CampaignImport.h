// The outbound campaign service's automatic import: for each campaign whose automatic import is
// on, the files of its FTP input folder that match the pattern are read through the campaign's
// import schema; each file makes a running instance of the campaign holding the file's contact
// records; the file is then deleted or renamed as configured and a receipt is written when asked.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class Velmsim;

struct Sim_Campaign_Import_Result {
  std::string file;          // the file's name in the input folder
  std::string instance;      // the instance made, empty when the file was refused
  std::int32_t records = 0;  // records taken
  std::int32_t refused = 0;  // rows whose main number was missing or of a wrong length
  std::string error;         // why the file was refused
};

// One pass over every campaign whose automatic import is on (all of them when `due` is empty,
// else those whose service id `due` accepts).
std::vector<Sim_Campaign_Import_Result> sim_poll_campaign_imports(Velmsim& sim);

// The service's timer: each campaign's folder is looked at once per its polling period (at least
// every ten seconds apart), on a thread of its own, until the object goes.
class Sim_Campaign_Import_Timer {
 public:
  explicit Sim_Campaign_Import_Timer(Velmsim& sim);
  ~Sim_Campaign_Import_Timer();
  Sim_Campaign_Import_Timer(const Sim_Campaign_Import_Timer&) = delete;
  Sim_Campaign_Import_Timer& operator=(const Sim_Campaign_Import_Timer&) = delete;

 private:
  void run();
  Velmsim& sim_;
  std::mutex m_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::map<std::int32_t, std::chrono::steady_clock::time_point> last_;  // by campaign service id
  std::thread thread_;
};
