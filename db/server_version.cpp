#include "db/server_version.h"

#include <ibase.h>

#include <algorithm>
#include <vector>

#include "db/client_version.h"
#include "db/status.h"

namespace tandelo::db {
namespace {

constexpr std::string_view kServiceManager = "service_mgr";

void AppendString(std::vector<char>& spb, char item, std::string_view value) {
  const size_t length = std::min<size_t>(value.size(), 255);
  spb.push_back(item);
  spb.push_back(static_cast<char>(length));
  spb.insert(spb.end(), value.begin(), value.begin() + static_cast<std::ptrdiff_t>(length));
}

// The services manager of the server that `connection_string` names: the
// server part kept, the path replaced. "host/3050:/data/a.fdb" gives
// "host/3050:service_mgr", "inet://host:3050//data/a.fdb" gives
// "inet://host:3050/service_mgr"; empty for a plain path.
std::string ServiceManagerOf(std::string_view connection_string) {
  if (const size_t scheme = connection_string.find("://"); scheme != std::string_view::npos) {
    const size_t path = connection_string.find('/', scheme + 3);
    if (path == std::string_view::npos) return {};
    return std::string(connection_string.substr(0, path + 1)) + std::string(kServiceManager);
  }
  // An IPv6 address in brackets holds colons of its own.
  size_t host_end = 0;
  if (connection_string.starts_with('[')) {
    host_end = connection_string.find(']');
    if (host_end == std::string_view::npos) return {};
  }
  const size_t colon = connection_string.find(':', host_end);
  if (colon == std::string_view::npos) return {};
  return std::string(connection_string.substr(0, colon + 1)) + std::string(kServiceManager);
}

// Asks the services manager `service` for the server's version text.
std::string AskServiceManager(const std::string& service, const std::string& user,
                              const std::string& password) {
  std::vector<char> spb = {isc_spb_version, isc_spb_current_version};
  if (!user.empty()) AppendString(spb, isc_spb_user_name, user);
  if (!password.empty()) AppendString(spb, isc_spb_password, password);
  ISC_STATUS_ARRAY status;
  isc_svc_handle handle = 0;
  isc_service_attach(status, static_cast<unsigned short>(service.size()), service.c_str(), &handle,
                     static_cast<unsigned short>(spb.size()), spb.data());
  CheckStatus(status);

  const char request[] = {isc_info_svc_server_version};
  char buffer[512] = {};
  isc_service_query(status, &handle, nullptr, 0, nullptr, sizeof request, request, sizeof buffer,
                    buffer);
  if (status[0] == 1 && status[1] != 0) {
    ISC_STATUS_ARRAY ignored;
    isc_service_detach(ignored, &handle);
    RaiseStatus(status);
  }
  isc_service_detach(status, &handle);
  CheckStatus(status);

  // The answer: the item, a two-byte length, the text.
  if (buffer[0] != isc_info_svc_server_version) return {};
  const auto length = static_cast<size_t>(isc_vax_integer(buffer + 1, 2));
  return std::string(buffer + 3, std::min(length, sizeof buffer - 3));
}

}  // namespace

ServerVersion AskServerVersion(std::string_view connection_string, const std::string& user,
                               const std::string& password) {
  const std::string service = ServiceManagerOf(connection_string);
  if (service.empty()) {
    // The library's own major version (isc_get_client_major_version) is
    // that of its interface, 6 for Firebird 3 and 4 alike: its version text
    // names the Firebird release ("LI-V6.3.11.33637 Firebird 3.0").
    std::string text = ClientVersion();
    const int major = MajorVersion(text);
    return {major, std::move(text)};
  }
  std::string text = AskServiceManager(service, user, password);
  const int major = MajorVersion(text);
  return {major, std::move(text)};
}

int MajorVersion(std::string_view version_text) {
  // The release's name is what counts: the number before it is that of the
  // interface in a client library's text ("LI-V6.3.11.33637 Firebird 3.0").
  // Without it, the number after the platform and the kind of build
  // ("LI-V", "WI-T").
  constexpr std::string_view kRelease = "Firebird ";
  size_t digit = version_text.find(kRelease);
  if (digit != std::string_view::npos) {
    digit += kRelease.size();
  } else {
    const size_t dash = version_text.find('-');
    digit = dash == std::string_view::npos ? version_text.size() : dash + 2;
  }
  int major = 0;
  for (; digit < version_text.size() && version_text[digit] >= '0' && version_text[digit] <= '9';
       ++digit)
    major = major * 10 + (version_text[digit] - '0');
  return major;
}

}  // namespace tandelo::db
