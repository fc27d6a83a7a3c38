#pragma once

class ISettingsStore;

// Takes the maker's addresses from the settings section "Maker" (values "HomePage",
// "ProductPage", "UpdateServer"); an absent or empty value keeps its default.
void LoadMakerHosts(const ISettingsStore& store);
