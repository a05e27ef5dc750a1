/*
 * Writes 0 to one settings key when the application quits.
 */
#include "promo/qAddsReader.h"

#include "platform/settings/Settings.h"

void qAddsReader::Describe(platform::TypeBuilder<qAddsReader>& /*t*/) {}

void qAddsReader::OnApplicationQuit() {
    platform::Settings::Current().SetInt(kInternetKey, 0);
}
