/*
 * Keeps the starter's settings, that is ports, users and sources, as one XML file, and reads them
 * back into memory. Load resets the object and fills it from the tree; callers then change the
 * users and sources directly or through the Find methods and SourceForPath; Save writes what is
 * there. The element names come from one vocabulary used on both sides, so a field added to one
 * must be added to the other or it is lost on the next save. Encryption passwords stay enciphered
 * throughout: Load renews an old form in memory, and it reaches the disk only with a later Save.
 */
#include "searchcenter/StarterSettingsFile.h"

#include <algorithm>
#include <optional>

#include "AtomicFile.h"
#include "bedrock/CCryptoServices.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CRandomServices.h"
#include "common/StarterSettingsVocabulary.h"
#include "quorvalopen/XMLHelper.h"
#include "quorvalopen/XMLTree.h"
#include "searchcenter/EngineErrors.h"
#include "toolbelt/HierarchicalException.h"

namespace {

using namespace StarterSettingsVocabulary;
constexpr int32_t kFormatVersion = 1;

// The stored form of a secret under the per-user key. A form that earlier builds wrote
// under the pass phrase the programs carry is enciphered again, so that the next save no
// longer holds it; a form no key here opens is kept as it is (its key may come back).
// Without the user's key (a keyring left locked) the form is kept too: reading the file must
// not fail for it.
std::string AtRestForm(const std::string& stored) {
  // An empty string means that no password is set, and it must stay empty, since Save leaves the
  // element out on that ground.
  if (stored.empty()) return stored;
  try {
    bool earlier = false;
    std::optional<std::string> clear = CCryptoServices::DecipherAtRest(stored, &earlier);
    // Two cases keep the stored text: no key opened it, or it already has the current form. Only a
    // form that opened and was flagged as earlier goes on to be enciphered again.
    if (!clear || !earlier) return stored;
    std::string rewritten = CCryptoServices::EncipherAtRest(*clear);
    std::fill(clear->begin(), clear->end(), '\0');
    return rewritten;
  } catch (const HierarchicalException&) {
    return stored;
  }
}

// Narrows only after the range check, because a plain cast would wrap: 70000 would become port
// 4464, while here it gives 0, as a negative number does.
uint16_t Port(mxml_node_t* node, const char* name) {
  int32_t value = 0;
  XMLHelper::GetInt(node, name, value);
  return value > 0 && value <= 65535 ? uint16_t(value) : 0;
}

}  // namespace

std::string StarterSettingsFile::DefaultPath() {
  return CFileSpec(CBasicFileSpec::kUserAppSupport, "Quorval").GetFullPath() +
         "/Quorval Starter Settings.qvsstg";
}

// The name is hashed along with the password, so two users with the same password get different
// hashes, and a renamed user needs a new one. Changing the prefix or the line breaks would make
// the hashes already stored useless.
std::string StarterSettingsFile::StoredLoginHash(const std::string& name,
                                                 const std::string& password) {
  return CCryptoServices::SHA256Hex("Quorval login\n" + name + "\n" + password);
}

// Returns false when there is no text to read and throws when the text is not a settings tree. In
// both cases the object is already reset to its defaults, so loading into a used object never
// mixes old and new entries.
bool StarterSettingsFile::Load(const std::string& path) {
  *this = StarterSettingsFile();
  const std::optional<std::string> text = AtomicFile::Read(path);
  if (!text) return false;
  XMLTree root = AdoptXMLTree(XMLHelper::LoadXMLText(*text));
  // mxmlGetElement gives null for a node that is not an element, and a std::string must not be
  // built from null; such a root counts as a wrong name.
  if (!root || std::string(mxmlGetElement(root.get()) ? mxmlGetElement(root.get()) : "") != kRoot) {
    throw HierarchicalException(EngineErrors::kClass, EngineErrors::kSettingsFile, 1, 0, path);
  }
  mxml_node_t* top = root.get();
  XMLHelper::GetBool(top, kKeepProcessIdentity, keepProcessIdentity);
  firstQueryPort = Port(top, kFirstQueryPort);
  lastQueryPort = Port(top, kLastQueryPort);
  for (mxml_node_t* node = XMLHelper::GetElement(top, kUser); node;
       node = XMLHelper::GetNextTwinElement(node)) {
    User user;
    XMLHelper::GetInt(node, kID, user.id);
    XMLHelper::GetString(node, kName, user.name);
    XMLHelper::GetString(node, kPasswordHash, user.passwordHash, true);
    XMLHelper::GetString(node, kPreviousPasswordHash, user.previousPasswordHash, true);
    XMLHelper::GetBool(node, kAdmin, user.admin);
    XMLHelper::GetBool(node, kRemoteAdmin, user.remoteAdmin);
    users.push_back(std::move(user));
  }
  for (mxml_node_t* node = XMLHelper::GetElement(top, kSource); node;
       node = XMLHelper::GetNextTwinElement(node)) {
    Source source;
    XMLHelper::GetInt(node, kID, source.id);
    XMLHelper::GetString(node, kPath, source.path);
    for (mxml_node_t* id = XMLHelper::GetElement(node, kUserID); id;
         id = XMLHelper::GetNextTwinElement(id)) {
      int32_t value = 0;
      // Only a number that was read goes into the list; otherwise the initial 0 would be taken for
      // a user's ID.
      if (XMLHelper::GetInt(id, nullptr, value)) source.userIDs.push_back(value);
    }
    XMLHelper::GetBool(node, kAnonymousLogin, source.anonymousLogin);
    XMLHelper::GetString(node, kAnonymousPasswordHash, source.anonymousPasswordHash, true);
    XMLHelper::GetString(node, kPreviousAnonymousPasswordHash, source.previousAnonymousPasswordHash,
                         true);
    XMLHelper::GetBool(node, kShared, source.shared);
    XMLHelper::GetString(node, kSharedRoot, source.sharedRoot);
    XMLHelper::GetString(node, kSharedVolumeName, source.sharedVolumeName);
    XMLHelper::GetString(node, kSharedVolumeURL, source.sharedVolumeURL);
    XMLHelper::GetBool(node, kKeepRunning, source.keepRunning);
    XMLHelper::GetString(node, kEncryptionPassword, source.encryptionPassword, true);
    source.encryptionPassword = AtRestForm(source.encryptionPassword);
    XMLHelper::GetBool(node, kAutoLaunch, source.autoLaunch);
    sources.push_back(std::move(source));
  }
  return true;
}

// Writes each value as it stands in memory and enciphers nothing, so whoever sets
// encryptionPassword must put an enciphered form there, not the clear password.
void StarterSettingsFile::Save(const std::string& path) const {
  XMLTree root = AdoptXMLTree(XMLHelper::AddElement(nullptr, kRoot));
  mxml_node_t* top = root.get();
  XMLHelper::AddInt(top, kVersion, kFormatVersion);
  XMLHelper::AddBool(top, kKeepProcessIdentity, keepProcessIdentity);
  XMLHelper::AddInt(top, kFirstQueryPort, firstQueryPort);
  XMLHelper::AddInt(top, kLastQueryPort, lastQueryPort);
  for (const User& user : users) {
    mxml_node_t* node = XMLHelper::AddElement(top, kUser);
    XMLHelper::AddInt(node, kID, user.id);
    XMLHelper::AddString(node, kName, user.name);
    XMLHelper::AddString(node, kPasswordHash, user.passwordHash);
    XMLHelper::AddString(node, kPreviousPasswordHash, user.previousPasswordHash);
    XMLHelper::AddBool(node, kAdmin, user.admin);
    XMLHelper::AddBool(node, kRemoteAdmin, user.remoteAdmin);
  }
  for (const Source& source : sources) {
    mxml_node_t* node = XMLHelper::AddElement(top, kSource);
    XMLHelper::AddInt(node, kID, source.id);
    XMLHelper::AddString(node, kPath, source.path);
    for (int32_t id : source.userIDs) XMLHelper::AddInt(node, kUserID, id);
    XMLHelper::AddBool(node, kAnonymousLogin, source.anonymousLogin);
    XMLHelper::AddString(node, kAnonymousPasswordHash, source.anonymousPasswordHash);
    XMLHelper::AddString(node, kPreviousAnonymousPasswordHash,
                         source.previousAnonymousPasswordHash);
    XMLHelper::AddBool(node, kShared, source.shared);
    XMLHelper::AddString(node, kSharedRoot, source.sharedRoot);
    XMLHelper::AddString(node, kSharedVolumeName, source.sharedVolumeName);
    XMLHelper::AddString(node, kSharedVolumeURL, source.sharedVolumeURL);
    XMLHelper::AddBool(node, kKeepRunning, source.keepRunning);
    // Without a password the element is left out altogether, so switching encryption off leaves no
    // trace of it in the file.
    if (!source.encryptionPassword.empty()) {
      XMLHelper::AddString(node, kEncryptionPassword, source.encryptionPassword);
    }
    XMLHelper::AddBool(node, kAutoLaunch, source.autoLaunch);
  }
  AtomicFile::Write(path, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" +
                              XMLHelper::SaveXMLText(top, true) + "\n");
}

// Compares paths as plain text, so two spellings of one place are two sources. The pointer leads
// into the vector and is valid only until sources grows, shrinks or is loaded again.
StarterSettingsFile::Source* StarterSettingsFile::FindSourceWithPath(const std::string& path) {
  for (Source& source : sources) {
    if (source.path == path) return &source;
  }
  return nullptr;
}

StarterSettingsFile::User* StarterSettingsFile::FindUser(const std::string& name) {
  for (User& user : users) {
    if (user.name == name) return &user;
  }
  return nullptr;
}

// Finds the source or adds one that has only its path and a new ID. The reference is into the
// vector, so a later call that adds another source can invalidate it.
StarterSettingsFile::Source& StarterSettingsFile::SourceForPath(const std::string& path) {
  if (Source* existing = FindSourceWithPath(path)) return *existing;
  Source source;
  source.path = path;
  // A positive ID that no other source has; it goes to the indexer on its params file.
  do {
    // The mask clears the top bit so that the cast never gives a negative ID: 0x80000005 becomes
    // 5. Zero and IDs already in use are drawn again.
    source.id = int32_t(CRandomServices::GetRandomServices().GetRandomUInt32() & 0x7FFFFFFFu);
  } while (source.id == 0 || std::any_of(sources.begin(), sources.end(),
                                         [&](const Source& s) { return s.id == source.id; }));
  sources.push_back(std::move(source));
  return sources.back();
}
