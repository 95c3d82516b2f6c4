// ditool reg's calls beyond DIRegKey's interface: on Windows the system's
// own registry calls on the key DIRegKey holds (an error state keeps no
// system status, and the messages name one), the file system and the ANSI
// code page; on POSIX systems the same through DIRegKey, with the store's
// statuses. Each failure comes back as the text the messages show ("Access
// is denied (error 5)"), empty when there was none.
#pragma once

#include "Reg.h"

#include <string>
#include <vector>

namespace ditool {

/// The text and code of a registry status: "Access is denied (error 5)".
std::string StatusText(long status);
/// Why name below parent cannot be opened for reading; "" when it can, or
/// when no status says why.
std::string OpenFailure(const DIRegKey& parent, const std::string& name);
/// Why the open key's information cannot be queried; "" when it can, or
/// when no status says why.
std::string QueryFailure(const DIRegKey& key);
/// Why value name of the open key cannot be read; "" as above.
std::string ReadValueFailure(const DIRegKey& key, const std::string& name);
/// True when name below parent is a registry link (never on a system whose
/// registry has none).
bool IsLink(const DIRegKey& parent, const std::string& name);
/// True when path's key does not exist (a key that cannot be opened for
/// another reason exists).
bool KeyAbsent(const KeyPath& path);
/// Creates path's key (or opens it) with the class text, non-volatile
/// (with belowVolatile, volatile where the system says its parent is), and
/// writes values to it; why it failed, "" when done.
std::string CreateKeyLevel(const KeyPath& path, const std::string& className, int access,
                           bool belowVolatile, const std::vector<Value>& values);
/// Writes value name of key (exists), or deletes it (a missing one is no
/// failure); why it failed, "" when done.
std::string PutValue(DIRegKey& key, const std::string& name, bool exists, unsigned long type,
                     const std::string& bytes);
/// Opens path's key to set values and puts value name back as PutValue.
std::string RestoreValue(const KeyPath& path, const std::string& name, bool exists,
                         unsigned long type, const std::string& bytes);
/// Why ditool refuses to write below path's root on this system (its writes
/// would not outlive ditool); "" where they are kept.
std::string UnkeptWrites(const KeyPath& path);
/// True when file names something that exists (a file that cannot be read
/// is then not a missing one).
bool PathExists(const std::string& file);
/// A REGEDIT4 line's bytes as UTF-8: on Windows text of the system's ANSI
/// code page, elsewhere UTF-8; false for bytes that are no such text (never
/// a character replaced).
bool DecodeSystemAnsi(const std::string& ansi, std::string& utf8);

} // namespace ditool
