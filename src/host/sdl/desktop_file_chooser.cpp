#include "host/sdl/desktop_file_chooser.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "host/common/disk_chooser.h"
// Last: Xlib's macros (Success, None) would clash with names above.
#include <SDL_syswm.h>

namespace host::sdl {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kFileChooser = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
// The bus's own answers come at once; the portal's first answer may wait for it to be started.
constexpr int kBusTimeoutMs = 1000, kPortalTimeoutMs = 5000;

// Owns a message (or a reply) for the length of a call.
struct Message {
  DBusMessage* message;
  ~Message() {
    if (message) dbus_message_unref(message);
  }
};

Message Call(DBusConnection* bus, DBusMessage* call, int timeoutMs) {
  DBusError error;
  dbus_error_init(&error);
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, timeoutMs, &error);
  dbus_error_free(&error);
  dbus_message_unref(call);
  return {reply};
}

// A method of the bus itself taking one string, answering a boolean.
bool BusSays(DBusConnection* bus, const char* method, const char* name) {
  DBusMessage* call = dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                   "org.freedesktop.DBus", method);
  dbus_message_append_args(call, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
  const Message reply = Call(bus, call, kBusTimeoutMs);
  dbus_bool_t answer = FALSE;
  return reply.message &&
         dbus_message_get_args(reply.message, nullptr, DBUS_TYPE_BOOLEAN, &answer,
                               DBUS_TYPE_INVALID) &&
         answer;
}

// Whether the bus can start the portal when it is asked for.
bool Activatable(DBusConnection* bus) {
  DBusMessage* call = dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                   "org.freedesktop.DBus", "ListActivatableNames");
  const Message reply = Call(bus, call, kBusTimeoutMs);
  char** names = nullptr;
  int count = 0;
  if (!reply.message || !dbus_message_get_args(reply.message, nullptr, DBUS_TYPE_ARRAY,
                                               DBUS_TYPE_STRING, &names, &count, DBUS_TYPE_INVALID))
    return false;
  bool found = false;
  for (int i = 0; i < count; ++i) found = found || std::string_view(names[i]) == kPortal;
  dbus_free_string_array(names);
  return found;
}

// The FileChooser interface's version property; 0 when the portal has none.
std::uint32_t FileChooserVersion(DBusConnection* bus) {
  DBusMessage* call =
      dbus_message_new_method_call(kPortal, kPortalPath, "org.freedesktop.DBus.Properties", "Get");
  const char* interface = kFileChooser;
  const char* property = "version";
  dbus_message_append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property,
                           DBUS_TYPE_INVALID);
  const Message reply = Call(bus, call, kPortalTimeoutMs);
  DBusMessageIter iter, variant;
  if (!reply.message || !dbus_message_iter_init(reply.message, &iter) ||
      dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_VARIANT)
    return 0;
  dbus_message_iter_recurse(&iter, &variant);
  if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_UINT32) return 0;
  dbus_uint32_t version = 0;
  dbus_message_iter_get_basic(&variant, &version);
  return version;
}

void AppendOption(DBusMessageIter& options, const char* key, int type, const char* signature,
                  const void* value) {
  DBusMessageIter entry, variant;
  dbus_message_iter_open_container(&options, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
  dbus_message_iter_append_basic(&variant, type, value);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(&options, &entry);
}

// filters a(sa(us)): the archives and disk images by their endings (either case), then every
// file; 0 marks a glob pattern.
void AppendFilters(DBusMessageIter& options) {
  std::vector<std::string> patterns;
  for (std::string_view ending : kDiskFileEndings) {
    std::string upper(ending);
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    patterns.push_back("*" + std::string(ending));
    patterns.push_back("*" + upper);
  }
  const std::vector<std::pair<const char*, std::vector<std::string>>> filters{
      {"Archives and disk images", patterns}, {"All files", {"*"}}};
  DBusMessageIter entry, variant, list;
  const char* key = "filters";
  dbus_message_iter_open_container(&options, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "a(sa(us))", &variant);
  dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "(sa(us))", &list);
  for (const auto& [name, globs] : filters) {
    DBusMessageIter filter, rules;
    dbus_message_iter_open_container(&list, DBUS_TYPE_STRUCT, nullptr, &filter);
    dbus_message_iter_append_basic(&filter, DBUS_TYPE_STRING, &name);
    dbus_message_iter_open_container(&filter, DBUS_TYPE_ARRAY, "(us)", &rules);
    for (const std::string& glob : globs) {
      DBusMessageIter rule;
      const dbus_uint32_t kind = 0;
      const char* text = glob.c_str();
      dbus_message_iter_open_container(&rules, DBUS_TYPE_STRUCT, nullptr, &rule);
      dbus_message_iter_append_basic(&rule, DBUS_TYPE_UINT32, &kind);
      dbus_message_iter_append_basic(&rule, DBUS_TYPE_STRING, &text);
      dbus_message_iter_close_container(&rules, &rule);
    }
    dbus_message_iter_close_container(&filter, &rules);
    dbus_message_iter_close_container(&list, &filter);
  }
  dbus_message_iter_close_container(&variant, &list);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(&options, &entry);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = char(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// A file: URI's path, its %XX escapes decoded; empty for any other URI.
fs::path PathOfUri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (!uri.starts_with(kScheme)) return {};
  uri.remove_prefix(kScheme.size());
  const std::size_t slash = uri.find('/');  // after the host, empty or "localhost"
  if (slash == std::string_view::npos) return {};
  uri.remove_prefix(slash);
  std::string path;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    const int high = uri[i] == '%' && i + 2 < uri.size() ? HexValue(uri[i + 1]) : -1;
    const int low = high >= 0 ? HexValue(uri[i + 2]) : -1;
    if (low >= 0) {
      path += char(high * 16 + low);
      i += 2;
    } else {
      path += uri[i];
    }
  }
  return path;
}

// Response(u response, a{sv} results): the first of the results' "uris" when the response is 0
// (chosen), else empty.
fs::path ChosenPath(DBusMessage* response) {
  DBusMessageIter iter, results;
  if (!dbus_message_iter_init(response, &iter) ||
      dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_UINT32)
    return {};
  dbus_uint32_t code = 1;
  dbus_message_iter_get_basic(&iter, &code);
  if (code != 0 || !dbus_message_iter_next(&iter) ||
      dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_ARRAY)
    return {};
  for (dbus_message_iter_recurse(&iter, &results);
       dbus_message_iter_get_arg_type(&results) == DBUS_TYPE_DICT_ENTRY;
       dbus_message_iter_next(&results)) {
    DBusMessageIter entry, variant, uris;
    dbus_message_iter_recurse(&results, &entry);
    const char* key = "";
    dbus_message_iter_get_basic(&entry, &key);
    if (std::string_view(key) != "uris" || !dbus_message_iter_next(&entry)) continue;
    dbus_message_iter_recurse(&entry, &variant);
    if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_ARRAY) continue;
    dbus_message_iter_recurse(&variant, &uris);
    if (dbus_message_iter_get_arg_type(&uris) != DBUS_TYPE_STRING) continue;
    const char* uri = "";
    dbus_message_iter_get_basic(&uris, &uri);
    return PathOfUri(uri);
  }
  return {};
}

// The portal's name of `window`: "x11:" and its id in hexadecimal; empty elsewhere.
std::string ParentWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
  char id[32];
  std::snprintf(id, sizeof id, "x11:%lx", static_cast<unsigned long>(info.info.x11.window));
  return id;
}

}  // namespace

DesktopFileChooser::~DesktopFileChooser() {
  if (!bus_) return;
  dbus_connection_close(bus_);
  dbus_connection_unref(bus_);
}

// The session bus, at the address the environment gives, else at the user's runtime folder;
// never started for us (no autolaunch).
bool DesktopFileChooser::Connect() {
  std::string address;
  if (const char* given = std::getenv("DBUS_SESSION_BUS_ADDRESS"); given && *given) {
    address = given;
  } else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    const std::string socket = std::string(runtime) + "/bus";
    if (access(socket.c_str(), R_OK | W_OK) != 0) return false;
    address = "unix:path=" + socket;
  } else {
    return false;
  }
  DBusError error;
  dbus_error_init(&error);
  bus_ = dbus_connection_open_private(address.c_str(), &error);
  if (bus_ && !dbus_bus_register(bus_, &error)) {
    dbus_connection_close(bus_);
    dbus_connection_unref(bus_);
    bus_ = nullptr;
  }
  dbus_error_free(&error);
  if (bus_) dbus_connection_set_exit_on_disconnect(bus_, FALSE);
  return bus_ != nullptr;
}

bool DesktopFileChooser::Available() {
  if (!looked_) {
    looked_ = true;
    if (Connect() && (BusSays(bus_, "NameHasOwner", kPortal) || Activatable(bus_)))
      version_ = FileChooserVersion(bus_);
  }
  return version_ > 0;
}

void DesktopFileChooser::Watch(const std::string& request, bool on) {
  const std::string rule = "type='signal',interface='" + std::string(kRequest) +
                           "',member='Response',path='" + request + "'";
  if (on) {
    dbus_bus_add_match(bus_, rule.c_str(), nullptr);
  } else {
    dbus_bus_remove_match(bus_, rule.c_str(), nullptr);
  }
}

bool DesktopFileChooser::Ask(bool folder, SDL_Window* parentWindow, const std::string& title) {
  if (!Available() || Waiting()) return false;
  // The Request's path is known before the call (from our name on the bus and the token), so
  // that its Response is watched for before it can come.
  std::string sender = dbus_bus_get_unique_name(bus_);
  if (sender.starts_with(':')) sender.erase(0, 1);
  for (char& c : sender) c = c == '.' ? '_' : c;
  const std::string token =
      "diskmag" + std::to_string(getpid()) + "_" + std::to_string(++requests_);
  const std::string expected = std::string(kPortalPath) + "/request/" + sender + "/" + token;
  Watch(expected, true);

  DBusMessage* call = dbus_message_new_method_call(kPortal, kPortalPath, kFileChooser, "OpenFile");
  const std::string parentName = ParentWindow(parentWindow);
  const char* parent = parentName.c_str();
  const char* heading = title.c_str();
  dbus_message_append_args(call, DBUS_TYPE_STRING, &parent, DBUS_TYPE_STRING, &heading,
                           DBUS_TYPE_INVALID);
  DBusMessageIter iter, options;
  dbus_message_iter_init_append(call, &iter);
  dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "{sv}", &options);
  const char* handleToken = token.c_str();
  AppendOption(options, "handle_token", DBUS_TYPE_STRING, "s", &handleToken);
  const dbus_bool_t yes = TRUE;
  AppendOption(options, "modal", DBUS_TYPE_BOOLEAN, "b", &yes);
  if (folder) {
    AppendOption(options, "directory", DBUS_TYPE_BOOLEAN, "b", &yes);
  } else {
    AppendFilters(options);
  }
  dbus_message_iter_close_container(&iter, &options);

  const Message reply = Call(bus_, call, kPortalTimeoutMs);
  const char* handle = nullptr;
  if (!reply.message || !dbus_message_get_args(reply.message, nullptr, DBUS_TYPE_OBJECT_PATH,
                                               &handle, DBUS_TYPE_INVALID)) {
    Watch(expected, false);
    return false;
  }
  request_ = handle;
  if (request_ != expected) {  // a portal older than handle_token
    Watch(expected, false);
    Watch(request_, true);
  }
  return true;
}

std::optional<fs::path> DesktopFileChooser::TakeAnswer() {
  if (!Waiting()) return std::nullopt;
  dbus_connection_read_write(bus_, 0);
  while (DBusMessage* message = dbus_connection_pop_message(bus_)) {
    const Message held{message};
    const char* path = dbus_message_get_path(message);
    if (dbus_message_is_signal(message, kRequest, "Response") && path && request_ == path) {
      Watch(request_, false);
      request_.clear();
      return ChosenPath(message);
    }
  }
  if (!dbus_connection_get_is_connected(bus_)) {
    request_.clear();
    return fs::path();
  }
  return std::nullopt;
}

}  // namespace host::sdl
