// StarterSettingsVocabulary: the element names of the starter settings file "Quorval Starter
// Settings.qvsstg". The search-center engine writes it (lib/searchcenter's StarterSettingsFile
// documents the format); the indexer reads it (indexer/service/StarterSettings).
#pragma once

namespace StarterSettingsVocabulary {

// Both sides take their spellings from here, so editing a string changes writer and reader
// together, but a settings file saved with the old spelling no longer matches. The constants are C
// string pointers: compare an element name by its characters, because == between two pointers
// compares addresses.
inline constexpr const char* kRoot = "QuorvalStarterSettings";
inline constexpr const char* kVersion = "Version";
inline constexpr const char* kKeepProcessIdentity = "KeepProcessIdentity";
inline constexpr const char* kFirstQueryPort = "FirstQueryPort";
inline constexpr const char* kLastQueryPort = "LastQueryPort";
inline constexpr const char* kUser = "User";
inline constexpr const char* kSource = "Source";
// Match whole names: "ID" is also the end of "UserID", as "PasswordHash" is of
// "PreviousPasswordHash".
inline constexpr const char* kID = "ID";
inline constexpr const char* kName = "Name";
inline constexpr const char* kPasswordHash = "PasswordHash";
inline constexpr const char* kPreviousPasswordHash = "PreviousPasswordHash";
inline constexpr const char* kAdmin = "Admin";
inline constexpr const char* kRemoteAdmin = "RemoteAdmin";
inline constexpr const char* kPath = "Path";
inline constexpr const char* kUserID = "UserID";
inline constexpr const char* kAnonymousLogin = "AnonymousLogin";
inline constexpr const char* kAnonymousPasswordHash = "AnonymousPasswordHash";
inline constexpr const char* kPreviousAnonymousPasswordHash = "PreviousAnonymousPasswordHash";
inline constexpr const char* kShared = "Shared";
inline constexpr const char* kSharedRoot = "SharedRoot";
inline constexpr const char* kSharedVolumeName = "SharedVolumeName";
inline constexpr const char* kSharedVolumeURL = "SharedVolumeURL";
inline constexpr const char* kKeepRunning = "KeepRunning";
// Apart from kRoot, the only constant whose text is not its own name without the "k": the element
// name ends in "AES256".
inline constexpr const char* kEncryptionPassword = "EncryptionPasswordAES256";
inline constexpr const char* kAutoLaunch = "AutoLaunch";

}  // namespace StarterSettingsVocabulary
