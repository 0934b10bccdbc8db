// A listing's guard against entries that cannot be read without a password.
#pragma once

#include <string_view>

namespace kv {

// Names that must not be encrypted: a listing that meets an encrypted entry
// whose name passes the test fails with the reader's password message. Null
// refuses nothing.
using RefuseEncrypted = bool (*)(std::string_view name);

}  // namespace kv
