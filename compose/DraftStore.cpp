#include "compose/DraftStore.h"

#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/RegionalFormats.h"

#include <nlohmann/json.hpp>

namespace sendolin {

namespace {

using Json = nlohmann::json;

// The draft holds a message: its owner alone may read it.
constexpr unsigned kOwnerOnly = 0600;

} // namespace

void DraftStore::Save(const MessageDraft& fields, const std::vector<std::string>& attachments) const
{
    Json draft = {
        {"savedAt", platform::ShortDateLongTime(platform::NowLocal())},
        {"displayName", fields.displayName},
        {"from", fields.from},
        {"replyTo", fields.replyTo},
        {"to", fields.to},
        {"cc", fields.cc},
        {"bcc", fields.bcc},
        {"subject", fields.subject},
        {"priority", static_cast<int>(fields.priority)},
        {"readReceipt", fields.readReceipt},
        {"body", fields.body},
        {"attachments", attachments},
    };
    // An HTML message keeps its HTML, its images and its text part as made.
    if (!fields.html.empty()) {
        Json images = Json::array();
        for (const html::InlineImage& image : fields.inlineImages)
            images.push_back({{"file", image.fileName}, {"contentId", image.contentId}});
        draft["html"] = fields.html;
        draft["inlineImages"] = std::move(images);
        draft["flowedBody"] = fields.flowedBody;
    }
    // Text that is not UTF-8 (a body file read as it was) is kept as far as
    // it goes rather than losing the whole draft.
    const std::string text = draft.dump(1, '\t', false, Json::error_handler_t::replace);
    if (!platform::ReplaceFileContent(fileName_, text, kOwnerOnly))
        throw Error("Der Entwurf kann nicht in " + fileName_ + " gespeichert werden");
}

std::optional<SavedDraft> DraftStore::Load() const
{
    if (!platform::FileExists(fileName_))
        return std::nullopt;
    const std::string text = platform::ReadWholeFile(fileName_);
    const Error damaged("Der Entwurf in " + fileName_ + " kann nicht gelesen werden");
    SavedDraft saved;
    int priority = 0;
    try {
        const Json draft = Json::parse(text);
        saved.savedAt = draft.at("savedAt").get<std::string>();
        MessageDraft& fields = saved.fields;
        fields.displayName = draft.at("displayName").get<std::string>();
        fields.from = draft.at("from").get<std::string>();
        fields.replyTo = draft.at("replyTo").get<std::string>();
        fields.to = draft.at("to").get<std::string>();
        fields.cc = draft.at("cc").get<std::string>();
        fields.bcc = draft.at("bcc").get<std::string>();
        fields.subject = draft.at("subject").get<std::string>();
        priority = draft.at("priority").get<int>();
        fields.readReceipt = draft.at("readReceipt").get<bool>();
        fields.body = draft.at("body").get<std::string>();
        saved.attachments = draft.at("attachments").get<std::vector<std::string>>();
        // A draft of plain text, or of a version before HTML, has none.
        fields.html = draft.value("html", std::string());
        for (const Json& image : draft.value("inlineImages", Json::array()))
            fields.inlineImages.push_back(
                {image.at("file").get<std::string>(), image.at("contentId").get<std::string>()});
        fields.flowedBody = draft.value("flowedBody", false);
    } catch (const Json::exception&) {
        throw damaged;
    }
    if (priority < static_cast<int>(Priority::Highest) || priority > static_cast<int>(Priority::Lowest))
        throw damaged;
    saved.fields.priority = static_cast<Priority>(priority);
    return saved;
}

void DraftStore::Delete() const
{
    platform::RemoveFile(fileName_);
}

} // namespace sendolin
