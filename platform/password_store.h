// The screen-saver password store: one salted yescrypt hash (libxcrypt) in
// $XDG_CONFIG_HOME/quenmira/password (default ~/.config/quenmira/password), mode 0600, in a
// folder made with mode 0700. The password itself is never stored, logged or shown, and every
// buffer that held it is wiped before a call returns.
//
// No dialog here: asking for a password is the caller's business.
//
// Choices:
// - Storing the empty password clears the password: the file is removed, and "no password" is
//   the state then (is_set false, verify accepts anything).
// - When the file exists but cannot be read or holds no hash of the store's own kind (yescrypt
//   with the cost the store writes), a password counts as set and nothing verifies against it
//   (fails closed), without hashing anything; storing a new password replaces the file.
// - Passwords containing a NUL byte, or longer than libxcrypt takes (511 bytes), cannot be stored
//   and never verify.
#pragma once
#include <filesystem>
#include <string_view>

namespace plat::password_store {

// Where the hash is kept, from the environment at call time.
std::filesystem::path file_path();

// A password is set: the file exists (whatever it holds).
bool is_set();

// What the store's path holds.
enum class kind {
    none,         // nothing: no password
    own,          // a regular file of the user with a hash the store made
    foreign_hash, // a regular file of the user with anything else in it
    not_a_file,   // a link, a folder, a FIFO, a file of another user, or a path that cannot be read
};
kind stored_kind();

// True when no password is set, or when the password hashes to the stored hash.
bool verify(std::string_view password);

// Replaces the stored hash with one of new_password, atomically (a temporary file in the same
// folder, synced, then renamed over the old one). The empty password removes the file. False on
// failure, with the previous state left as it was and no temporary file left behind.
bool store(std::string_view new_password);

}  // namespace plat::password_store
