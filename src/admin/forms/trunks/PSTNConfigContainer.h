// The PSTN adapters shared by the program's readers (route texts and route lists): one FXO, one BRI
// and one PCM adapter over every node, reloaded after each commit and each outside change.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class TFXOAdapter;
class TBRIAdapter;
class TPCMAdapter;
class TCommonPSTNAdapter;

class TPSTNConfigContainer {
public:
  TPSTNConfigContainer();
  ~TPSTNConfigContainer();
  TPSTNConfigContainer(const TPSTNConfigContainer&) = delete;
  TPSTNConfigContainer& operator=(const TPSTNConfigContainer&) = delete;
  // FXO, BRI, PCM, in this order.
  void LoadConfig();
  TFXOAdapter& provi_FXO() const { return *FFXO; }
  TBRIAdapter& provi_BRI() const { return *FBRI; }
  TPCMAdapter& provi_PCM() const { return *FPCM; }
  // How many times each adapter was loaded (tests follow the reloads with it).
  int Loads(const TCommonPSTNAdapter& adapter) const;

private:
  friend void PSTNConfigExternalChanges(const std::vector<std::int32_t>& kinds);
  void Load(TCommonPSTNAdapter& adapter);
  std::unique_ptr<TFXOAdapter> FFXO;
  std::unique_ptr<TBRIAdapter> FBRI;
  std::unique_ptr<TPCMAdapter> FPCM;
  int FLoads[3] = {0, 0, 0};
};

// The program's container, made (and loaded) on first use.
TPSTNConfigContainer& PSTNConfigModule();
// Frees the container (at the end, and when the connection to the system is given up).
void FreePSTNConfigModule();
// Outside changes of configuration-data kinds: the PCM, then the FXO, then the BRI adapter reloads
// when its kind is among them.
void PSTNConfigExternalChanges(const std::vector<std::int32_t>& kinds);
