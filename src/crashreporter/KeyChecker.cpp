/*
 * Grabs a key on the X root window and turns each press into dumps and one report request for the
 * registered agents. registerHotKey() opens the connection and has a QSocketNotifier watch its
 * descriptor; readEvents() takes the events from it and calls requestUserReport(). The connection,
 * key code and notifier are either all set or all empty, and the destructor relies on that.
 */
#include "KeyChecker.h"

#include "MiniDump.h"
#include "ReportPrompt.h"
#include "Settings.h"
#include "agent/AgentRecord.h"
#include "agent/CrashNames.h"
#include "agent/NamedEvent.h"
#include "platform/Platform.h"

#include <xcb/xcb.h>

#include <QSocketNotifier>

#include <cstdlib>

namespace crashrep {

namespace {
constexpr std::uint16_t kGrabMods = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT;
// Caps Lock and Num Lock must not stop the key.
constexpr std::uint16_t kLockMods[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
}  // namespace

QtKeyChecker::QtKeyChecker(SharedMemoryImpl* registry, SharedMemoryImpl* queue)
    : QWidget(nullptr), m_queue(queue), m_registry(registry) {
  registerHotKey();
  if (!hotKeyRegistered()) velm::platform::debug_output("Can not register hot key");
}

QtKeyChecker::~QtKeyChecker() {
  // The notifier watches the connection's descriptor, so it goes before xcb_disconnect() closes
  // that.
  delete m_notifier;
  if (m_connection) {
    if (m_keycode)
      for (std::uint16_t lock : kLockMods) xcb_ungrab_key(m_connection, m_keycode, m_root, kGrabMods | lock);
    // The ungrab requests are only buffered until they are flushed.
    xcb_flush(m_connection);
    xcb_disconnect(m_connection);
  }
}

void QtKeyChecker::registerHotKey() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return;
  m_connection = xcb_connect(display, nullptr);
  // xcb_connect() returns an object even on failure, and that one has to be released as well.
  if (xcb_connection_has_error(m_connection)) {
    xcb_disconnect(m_connection);
    m_connection = nullptr;
    return;
  }
  const xcb_setup_t* setup = xcb_get_setup(m_connection);
  m_root = xcb_setup_roots_iterator(setup).data->root;
  // The key code that carries the letter h.
  const int count = setup->max_keycode - setup->min_keycode + 1;
  auto* map = xcb_get_keyboard_mapping_reply(
      m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, std::uint8_t(count)), nullptr);
  unsigned char keycode = 0;
  if (map) {
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    for (int k = 0; k < count && !keycode; ++k)
      for (int j = 0; j < map->keysyms_per_keycode; ++j) {
        // The table is flat, one row per key code. With 7 symbols per row and a lowest code of 8,
        // row 35 starts at index 245 and stands for key code 43. Latin letters have their
        // character code as key symbol.
        const xcb_keysym_t s = syms[k * map->keysyms_per_keycode + j];
        if (s == 'h' || s == 'H') {
          keycode = std::uint8_t(setup->min_keycode + k);
          break;
        }
      }
    std::free(map);
  }
  bool grabbed = keycode != 0;
  for (std::uint16_t lock : kLockMods) {
    if (!grabbed) break;
    // X matches the modifiers of a grab exactly, hence one grab for each lock state. The checked
    // call waits for the server's answer, so a refusal is known here.
    xcb_generic_error_t* e = xcb_request_check(
        m_connection, xcb_grab_key_checked(m_connection, 1, m_root, kGrabMods | lock, keycode, XCB_GRAB_MODE_ASYNC,
                                           XCB_GRAB_MODE_ASYNC));
    if (e) {
      grabbed = false;  // another program holds the key
      std::free(e);
    }
  }
  if (!grabbed) {
    // Closing the connection also releases the grabs that had succeeded.
    xcb_disconnect(m_connection);
    m_connection = nullptr;
    return;
  }
  m_keycode = keycode;
  m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
  CR_CONNECT(m_notifier, &QSocketNotifier::activated, this, &QtKeyChecker::readEvents);
}

void QtKeyChecker::readEvents() {
  // Reads until nothing is left, because one activation can stand for several events.
  while (xcb_generic_event_t* e = xcb_poll_for_event(m_connection)) {
    if ((e->response_type & 0x7f) == XCB_KEY_PRESS) {
      auto* k = reinterpret_cast<xcb_key_press_event_t*>(e);
      // The state may also carry the lock bits, so only the three wanted modifiers are compared.
      if (k->detail == m_keycode && (k->state & kGrabMods) == kGrabMods) requestUserReport();
    }
    std::free(e);
  }
}

QString QtKeyChecker::dumpForUserRequest(const QString& folder, int pid) {
  setDumpFolder(folder);
  return writeMiniDump(QStringLiteral("hgur"), pid, QString());
}

void QtKeyChecker::requestUserReport() {
  const int count = m_registry->recordCount();
  std::vector<std::string> files;
  AgentRecord last;
  for (int i = 0; i < count; ++i) {
    // Declared outside the loop on purpose of use below: the combined record takes its name, ids
    // and zip settings from the last agent, but its files from all of them.
    last = parseAgentRecord(m_registry->recordAt(i));
    dumpForUserRequest(QString::fromUtf8(firstListedFolder(last).c_str()), last.pid);
    files.insert(files.end(), last.files.begin(), last.files.end());
  }
  if (files.empty()) return;
  const std::string prompt =
      tr("The Vedavo fault reporting engine has created the requested logs. Do you wish to send logs to Vedavo?")
          .toStdString();
  const AgentRecord combined = makeUserRequestRecord(last.name, appIdFromText(last.appId), last.pid, last.supportEmail,
                                                     std::string(), files, last.zipPrefix, last.zipFolder, prompt, prompt);
  {
    // Each lock is held for its own append only, so the two are not nested.
    BlockLock l(*m_registry);
    if (l && m_registry->appendRecord(serializeAgentRecord(combined))) noteUserRequest(combined);
  }
  {
    BlockLock l(*m_queue);
    if (l) m_queue->appendRecord(makePidPayload(last.pid));
  }
  // Set last, when the record and the process id have had their turn.
  NamedEvent hang;
  if (hang.open(kHangEventName))
    hang.set();
  else
    velm::platform::debug_output("Can not open Configuration::EventDataName");
}

}  // namespace crashrep
