/*
 * Fills a list view with one row for each part of a message and remembers the file paths and their
 * total size. Show rebuilds rows, paths and total together, so the selection and the summary
 * describe the state of the last Show; after a change to the parts it has to be called again. The
 * row number links the list, paths_ and the message's parts.
 */
#include "win32/AttachmentView.h"

#include "compose/SendStatus.h"
#include "mail/Attachment.h"
#include "mail/MessageParts.h"
#include "platform/WideText.h"

#include <commctrl.h>

#include <optional>

namespace sendolin {

namespace {

// The order is that of the columns inserted in the constructor; the editor window's layout sets
// their widths by the same numbers.
enum Column { kName, kSize, kFolder };

// Asks for the attributes without opening the file. A folder gives nothing, just as a missing file
// does.
std::optional<int64_t> FileSize(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return std::nullopt;
    // The cast comes before the shift because a shift by 32 is undefined for the 32-bit half. High
    // 1 and low 5 give 4,294,967,301.
    return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The row must exist already: this message sets the text of an item but creates none.
void SetCell(HWND list, int row, int column, const std::wstring& text)
{
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = const_cast<wchar_t*>(text.c_str());
    SendMessageW(list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
}

} // namespace

AttachmentView::AttachmentView(HWND list) : list_(list)
{
    ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP | LVS_EX_DOUBLEBUFFER);
    const struct {
        const wchar_t* title;
        int format;
        int width;
    } columns[] = {{L"Name", LVCFMT_LEFT, 140}, {L"Größe", LVCFMT_RIGHT, 70}, {L"Ordner", LVCFMT_LEFT, 200}};
    const int dpi = static_cast<int>(GetDpiForWindow(list_));
    for (int i = 0; i < 3; ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
        column.fmt = columns[i].format;
        // The widths are meant for 96 dpi; at 144 dpi the 140 of the name column become 210
        // pixels.
        column.cx = MulDiv(columns[i].width, dpi, USER_DEFAULT_SCREEN_DPI);
        column.pszText = const_cast<wchar_t*>(columns[i].title);
        SendMessageW(list_, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
}

// Each row keeps its part's index; a part that is no file (a second body)
// shows its content type.
void AttachmentView::Show(const MessageParts& parts)
{
    ListView_DeleteAllItems(list_);
    paths_.clear();
    totalSize_ = 0;
    for (int i = 0; i < parts.Count(); ++i) {
        LVITEMW row{};
        row.mask = LVIF_TEXT;
        row.iItem = i;
        const auto* attachment = dynamic_cast<const Attachment*>(&parts[i]);
        // Parts that are no file get an empty path instead of being left out. Otherwise the rows
        // after them would point to the wrong path.
        paths_.push_back(attachment != nullptr ? attachment->FileName() : std::string());
        std::wstring name = platform::Widen(attachment != nullptr ? attachment->FileName() : parts[i].ContentType());
        std::wstring folder;
        if (attachment != nullptr) {
            // "C:\Briefe\Plan.pdf" is split into the folder "C:\Briefe" and the name "Plan.pdf".
            // The folder is taken first, since name is then overwritten. Without a separator the
            // folder stays empty.
            const size_t slash = name.find_last_of(L"\\/");
            if (slash != std::wstring::npos) {
                folder = name.substr(0, slash);
                name = name.substr(slash + 1);
            }
        }
        // Set only after the split, because assigning to name can move its text.
        row.pszText = name.data();
        SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row));
        if (attachment == nullptr)
            continue;
        // A file that cannot be found keeps its row, shows "fehlt" and adds nothing to the total.
        const std::optional<int64_t> size = FileSize(platform::Widen(attachment->FileName()));
        if (size)
            totalSize_ += *size;
        SetCell(list_, i, kSize, size ? platform::Widen(SizeText(*size)) : L"fehlt");
        SetCell(list_, i, kFolder, folder);
    }
}

int AttachmentView::SelectedIndex() const
{
    return ListView_GetNextItem(list_, -1, LVNI_SELECTED);
}

std::string AttachmentView::SelectedPath() const
{
    const int index = SelectedIndex();
    // An empty result means either that no row is selected or that the selected part is no file.
    return index >= 0 && index < static_cast<int>(paths_.size()) ? paths_[static_cast<size_t>(index)] : std::string();
}

std::string AttachmentView::Summary() const
{
    // The count covers every row, including missing files and parts that are no file; the total
    // holds only the sizes that could be read.
    return AttachmentSummary(static_cast<int>(paths_.size()), totalSize_);
}

} // namespace sendolin
