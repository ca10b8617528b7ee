// The list of attachments in the editor window: name, size and folder of
// each file, and their count and total below it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace sendolin {

class MessageParts;

class AttachmentView {
public:
    // list: a list view in report mode; its columns are made here.
    explicit AttachmentView(HWND list);

    void Show(const MessageParts& parts);
    // -1 when none is selected.
    int SelectedIndex() const;
    std::string SelectedPath() const;
    // "Kein Anhang", "1 Anhang, …", "2 Anhänge, zusammen …".
    std::string Summary() const;

private:
    HWND list_;
    // The path of each row; empty for a part that is no file.
    std::vector<std::string> paths_;
    int64_t totalSize_ = 0;
};

} // namespace sendolin
