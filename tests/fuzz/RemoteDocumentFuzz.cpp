// Fuzz target: the field parser of the two remote documents (the cross-promotion document and
// the version document), which come from the network. The input is a document body. Reading
// may stop at a field that is missing or not of its form; it must never crash, hang or leak,
// and what it reports must agree with itself: a complete document has every field it reads,
// fields read before the problem keep their values, and trimmed fields carry no white space
// at their ends.

#include "FuzzSupport.h"

#include "promo/RemoteDocument.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

void CheckTrimmed(std::string_view text, const char* what) {
    if (!text.empty() && (IsSpace(text.front()) || IsSpace(text.back()))) {
        fuzz_support::Abort(std::string(what) + " keeps white space at an end");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);

    const auto fields = promo::SplitFields(body);
    size_t commas = 0;
    for (char c : body) {
        commas += c == ',' ? 1 : 0;
    }
    if (fields.size() != commas + 1) {
        fuzz_support::Abort("the fields are not the text between the commas");
    }
    for (const std::string& field : fields) {
        CheckTrimmed(promo::TrimField(field), "a trimmed field");
        if (const auto number = promo::ParseInt32(promo::TrimField(field))) {
            // A number read back is the same number written plainly.
            const auto again = promo::ParseInt32(std::to_string(*number));
            if (!again || *again != *number) {
                fuzz_support::Abort("a number does not read back as itself");
            }
        }
    }

    const promo::PromoDocument promo = promo::ReadPromoDocument(body);
    if (promo.Complete() &&
        !(promo.texturelinkURL && promo.applinkURLAndroid && promo.applinkURLIOS &&
          promo.marketingAppName && promo.marketingFlag)) {
        fuzz_support::Abort("a complete promotion document misses a field");
    }
    for (const auto* text : {&promo.texturelinkURL, &promo.applinkURLAndroid, &promo.applinkURLIOS,
                             &promo.marketingAppName}) {
        if (text->has_value()) {
            CheckTrimmed(**text, "a promotion field");
        }
    }
    // Fields are read in order: one that is set has every earlier one set too.
    if ((promo.marketingFlag && !promo.marketingAppName) ||
        (promo.marketingAppName && !promo.applinkURLIOS) ||
        (promo.applinkURLIOS && !promo.applinkURLAndroid) ||
        (promo.applinkURLAndroid && !promo.texturelinkURL)) {
        fuzz_support::Abort("a promotion field was read past a problem");
    }

    const promo::VersionDocument version = promo::ReadVersionDocument(body);
    if (version.Complete() &&
        !(version.versionMSG && version.versionCode && version.isForceUpdate && version.adsCount)) {
        fuzz_support::Abort("a complete version document misses a field");
    }
    if ((version.adsCount && !version.isForceUpdate) ||
        (version.isForceUpdate && !version.versionCode) ||
        (version.versionCode && !version.versionMSG)) {
        fuzz_support::Abort("a version field was read past a problem");
    }
    return 0;
}
