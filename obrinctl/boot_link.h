// Boot autostart links: "<service dir>/boot.d/<service>" -> "../<service>".
#pragma once
#include <string>

// Creates `path` and its missing parents, mode 0755. An existing directory
// (or a link to one) is fine. Returns 0, or the error number with `failed`
// set to the path that could not be created.
int mkdirs(const std::string& path, std::string& failed);

// 1 when `service` can name an entry of the service directory: not empty,
// not "." or "..", and without "/", so that a link never lands elsewhere.
int valid_service_name(const std::string& service);

// Creates (enable) or removes (disable) the boot link of `service` under
// `svc_dir`, creating "boot.d" first. An existing link on enable and a
// missing one on disable count as success. Returns 0, or -1 with `message`
// set to the words of the failure.
int cmd_enable(const std::string& svc_dir, const std::string& service, bool enable,
               std::string& message);
