#pragma once
#include <string>
#include <string_view>

namespace hm::BuildSettings {

// Settings of this build, set here and nowhere else. Replace the placeholders before a store
// release; the example.com hosts are reserved names that no one can register.

// The ad network's identifier for this game (a text of digits it issues).
inline constexpr std::string_view kAdGameId = "3719604";
// The remote status page: plain text, exactly "off" switches interstitials off.
inline constexpr std::string_view kStatusPageUrl = "https://hushmoor.example.com/Hushmoor_android_0608.html";
// The game's package identifier in the store.
inline constexpr std::string_view kPackageId = "com.example.hushmoor";
// The store's web address; the game's details page lies under it.
inline constexpr std::string_view kStoreAddress = "https://store.example.com";
// The store's page of the game's maker, listing its other games.
inline constexpr std::string_view kDeveloperPageUrl =
    "https://store.example.com/store/apps/dev?id=Hushmoor+Games";

// What goes over the network or to the system's address handler is never plain http.
static_assert(kStatusPageUrl.starts_with("https://"), "the status page must be fetched over https");
static_assert(kStoreAddress.starts_with("https://"), "store pages are opened over https");
static_assert(kDeveloperPageUrl.starts_with("https://"), "store pages are opened over https");
static_assert(kPackageId.find_first_of("&#?/ ") == std::string_view::npos,
              "a package identifier is one word");

// The store's details page of this game: path "/store/apps/details", the package under "id".
inline std::string storeDetailsPageUrl() {
    return std::string(kStoreAddress) + "/store/apps/details?id=" + std::string(kPackageId);
}

}  // namespace hm::BuildSettings
