// Rewriting a text in place, as an editor saves it: the new content replaces the file that was
// read, which keeps its mode, owner and group, and nothing else is touched.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "io/file_input.h"
#include "io/file_output.h"

namespace scenario {

// The identity of the file a path names now, following links; nothing when there is none.
std::optional<FileIdentity> identity_of(const std::filesystem::path& path);

// A rewrite left undone because doing it would take what is not ours: a read-only file, a
// file whose owner or group this user cannot give the new one, a name that no longer stands
// for the file that was read. what() tells why in a few words; the file stays as it was.
class RefusedRewrite : public SystemFailure {
  public:
    RefusedRewrite(int number, std::filesystem::path refused_path, std::string reason);
    const char* what() const noexcept override { return reason_.c_str(); }

  private:
    std::string reason_;
};

// Replaces the file that was read, as identified by `read`, with `bytes`. A link is followed
// and the file it names is replaced, so the link stays a link. The file's folder is opened once
// and the new file is written and renamed within it, so a folder swapped in under the same name
// is never written. The new file gets the old one's mode, owner and group before it is renamed
// in. Refused, with the file left as it was, when the file has no write permission for anyone
// or not for this user, when its owner or group cannot be kept, or when, just before the
// rename, the name no longer stands for the file that was read. `before_rename` runs just
// before that last look, for tests that change the folder at that point.
void rewrite_in_place(const std::filesystem::path& path, const FileIdentity& read,
                      std::string_view bytes, const std::function<void()>& before_rename = {});

}  // namespace scenario
