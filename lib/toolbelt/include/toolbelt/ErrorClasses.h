// ErrorClasses: the one table of HierarchicalException classes and their codes.
//
// Every class code of the worker programs, their libraries and the search-center engine is
// named here once, with the what and when numbers its throwers use, so that a grep for a name
// finds every thrower and every catcher. The numbers are what logs, the indexer's results file
// and the engine's reason codes show: they never change. A level reads
// {class, what, when, err, name}; err and name are free (errno, a path, a library's code).
//
// Constants only; immutable.
#pragma once

#include <cstdint>

#include "toolbelt/HierarchicalException.h"

// "std " and "uknw": what HierarchicalException::FromCurrentException makes of an exception
// that is not a HierarchicalException (the what of "std " names the standard type).
namespace ConvertedErrors {
inline constexpr uint32_t kStdClass = FourCC("std ");
inline constexpr uint32_t kUnknownClass = FourCC("uknw");
enum : int32_t {
  kUnknownWhat = 100,  // what of "uknw"
  kConvertedWhen = 100,
};
}  // namespace ConvertedErrors

// "thre": threads, mutexes, semaphores and pipes (bedrock, CPipe).
namespace ThreadErrors {
inline constexpr uint32_t kClass = FourCC("thre");
enum What : int32_t {
  kStart = 1,             // a thread could not start (when = the pthread_create result)
  kMutex = 2,             // a mutex call failed (err = the pthread result)
  kSemaphoreAborted = 4,  // a semaphore wait ended by Abort
  kPipeAborted = 5,       // a pipe is aborted (when kPut or kGet)
  kSignalMask = 6,        // the signal mask of a worker program could not be set
};
enum When : int32_t {
  kMutexInit = 1,  // with kMutex
  kMutexLock = 2,  // with kMutex
  kOnly = 1,       // with kSemaphoreAborted, kSignalMask
  kPut = 15,       // with kPipeAborted: CPipe::Put
  kGet = 16,       // with kPipeAborted: CPipe::Get, CPipe::TimedGet
};
}  // namespace ThreadErrors

// "NetC": CNetConnection (err = errno or the resolver's code).
namespace NetErrors {
inline constexpr uint32_t kClass = FourCC("NetC");
enum What : int32_t {
  kTimeOut = 1,
  kHostNotResolved = 2,
  kClosedByPeer = 3,
  kInterrupted = 4,  // Interrupt was called
  kRefused = 5,      // every address refused (kConnect), no port free (kListen)
  kLineTooLong = 6,  // a line longer than ReadLine's maximum
  kSystem = 7,       // a system call failed; a listener closed under Accept (kAccept)
  kNotOpen = 8,      // not open or not connected
};
enum When : int32_t {
  kConnect = 1,
  kRead = 2,
  kAccept = 3,
  kWrite = 4,
  kListen = 5,
};
}  // namespace NetErrors

// "XMLh": XMLHelper's stream transport, a document that cannot be taken.
namespace XMLErrors {
inline constexpr uint32_t kClass = FourCC("XMLh");
enum What : int32_t {
  kDocument = 2,
};
enum When : int32_t {
  kHeaderLine = 1,       // the header line is not understood
  kTooLarge = 2,         // the announced or decompressed length is over the maximum
  kUnknownMethod = 3,    // unknown compression method (err = the method)
  kDamaged = 4,          // the body fails to decompress or is not of its announced length
  kNotWellFormed = 5,    // the body is not well-formed XML
  kCannotWrite = 6,      // the tree cannot be written or compressed
  kTooManyElements = 7,  // more elements than the receiver's limit
  kTextTooLong = 8,      // a text (a field's value) longer than the receiver's limit
};
}  // namespace XMLErrors

// "DCmp": CDataCompressor (when = the compression method).
namespace CompressionErrors {
inline constexpr uint32_t kClass = FourCC("DCmp");
enum What : int32_t {
  kFailed = 1,  // the library failed (err = its code)
  kUnknownMethod = 2,
};
}  // namespace CompressionErrors

// "Cryp": CCryptoServices and its key cache.
namespace CryptoErrors {
inline constexpr uint32_t kClass = FourCC("Cryp");
enum What : int32_t {
  kLibrary = 1,      // an OpenSSL call failed (when = what it was doing)
  kNoRandom = 2,     // no random bytes could be had
  kOlderFormat = 3,  // the older form was asked to encipher (it is never written)
  kNoBlowfish = 4,   // OpenSSL's legacy provider is missing
  kNoUserKey = 5,    // the per-user key of stored secrets cannot be had
};
enum When : int32_t {
  kOnly = 1,     // with kNoRandom, kOlderFormat, kNoBlowfish
  kContext = 1,  // with kLibrary: a cipher context
  kKey = 2,      // with kLibrary: deriving a key
  kEncipher = 3,
  kDecipher = 4,
  kDecipherBlowfish = 5,
  kDigest = 6,
  kKeyFileWrite = 7,  // with kNoUserKey: the key file cannot be written
  kKeyFileRead = 8,   // with kNoUserKey: the key file cannot be read or holds no key
  kKeyLocked = 9,     // with kNoUserKey: the Secret Service keeps the key and did not give it
};
}  // namespace CryptoErrors

// "ShMm": CSharedMemory (err = errno, name = the block's name).
namespace SharedMemoryErrors {
inline constexpr uint32_t kClass = FourCC("ShMm");
enum What : int32_t {
  kBadName = 1,
  kNotFound = 2,
  kCannotOpen = 3,  // cannot be made or opened (exists already, no permission, …)
  kCannotSize = 4,
  kCannotMap = 5,
  kAlreadyOpen = 6,  // this object already holds a block
  kCannotRead = 7,
};
enum When : int32_t {
  kCreate = 1,
  kOpenExisting = 2,
  kCopyExisting = 3,
};
}  // namespace SharedMemoryErrors

// "Pref": CPreferences, a domain name that cannot be a file name (name = the domain).
namespace PreferencesErrors {
inline constexpr uint32_t kClass = FourCC("Pref");
enum : int32_t { kBadDomain = 1, kOnly = 1 };
}  // namespace PreferencesErrors

// "rand": CRandomServices, the kernel gave no random bytes (err = errno).
namespace RandomErrors {
inline constexpr uint32_t kClass = FourCC("rand");
enum : int32_t { kNoRandom = 1, kOnly = 1 };
}  // namespace RandomErrors

// "file": CFileSpec, CFile, CFolder, CFileSpecIterator and CLogFile. A level reads
// {"file", what = the operation, when = the reason, err = errno, name = path}; bedrock's
// FileErrors.h throws them. Callers test the pairs they care about with FindLevel, e.g.
//   (kFileOpenFolder, kFileDenied)   the folder may not be read
//   (kFileOpenFolder, kFileNotFound) the folder went away before it could be listed
//   (kFileReadFolder, kFileDenied)   an entry of the folder could not be read
inline constexpr uint32_t kFileErrorClass = FourCC("file");

// what: the operation that failed.
enum FileOperation : int32_t {
  kFileOpen = 1,
  kFileRead = 2,
  kFileWrite = 3,
  kFileSeek = 4,        // seek, size, truncate
  kFileReadFolder = 5,  // reading the next entry of a folder
  kFileCreateFolder = 6,
  kFileOpenFolder = 7,  // opening a folder for listing
  kFileDelete = 8,
  kFileResolve = 9,  // resolving a symbolic link
  kFileMove = 10,    // rename / replace
  kFileInfo = 11,    // stat, dates, volume facts
  kFileCreateUnique = 12,
  kFileClose = 13,
};

// when: why it failed, derived from errno.
enum FileReason : int32_t {
  kFileOtherError = 1,
  kFileNotOpen = 2,  // the object holds no open file
  kFileIOError = 3,
  kFileBadArgument = 4,  // empty path, bad flags, name too long
  kFileNotFound = 5,     // ENOENT, ENOTDIR
  kFileExists = 6,       // EEXIST
  kFileEndOfFile = 7,    // fewer bytes than asked for
  kFileDenied = 17,      // EACCES, EPERM, EROFS
  kFileNoSpace = 28,     // ENOSPC, EDQUOT, EFBIG
};

// "file" levels that the indexer's starter-settings watcher and reader raise themselves.
namespace WatchErrors {
enum What : int32_t {
  kWatch = 1,       // inotify (when kInit, kAddWatch, kRead)
  kListFolder = 2,  // the settings folder cannot be listed (when kInit)
};
enum When : int32_t {
  kInit = 1,
  kAddWatch = 2,
  kRead = 3,
};
}  // namespace WatchErrors

// "Quor": the index engine (lexon's Quorval). Quorval brings these names into its own scope.
namespace EngineIndexErrors {
inline constexpr uint32_t kClass = FourCC("Quor");
enum What : int32_t {
  kErrNotOpen = 1,          // no index is open
  kErrDatabase = 2,         // the database reported a failure (text in the level's name)
  kErrLocked = 3,           // another process writes this index
  kErrWrongSecret = 4,      // the index was created with another index secret
  kErrBadArgument = 5,      // an argument out of range (unknown field, negative size, ...)
  kErrIO = 6,               // a file operation failed (err = errno)
  kErrNewerIndex = 7,       // the index is of a newer engine (the indexer's own check)
  kErrVersion = 8,          // the index is of a version this engine cannot open
  kErrSearch = 14,          // a search failed (query side)
  kErrDiskFull = 16,        // no space left on the device; the index stays readable
  kErrNoStoredFields = 22,  // the document has no stored fields
  kErrArchive = 30,         // an archive is running already, or cannot be written
};
enum When : int32_t {
  kWhenOpening = 1,  // with kErrNewerIndex
};
}  // namespace EngineIndexErrors

// "Indx": the indexer's own faults.
namespace IndexerErrors {
inline constexpr uint32_t kClass = FourCC("Indx");
enum What : int32_t {
  kAlreadyOpen = 1,           // an index is open already (kOpening)
  kNotOpen = 2,               // no index is open (kIndexNeeded)
  kCrawlerAnswer = 3,         // the crawler's greeting answer is wrong (kCrawlerLink)
  kCrawlerVersion = 4,        // the crawler's major version is too new (kCrawlerLink)
  kCrawlerGone = 5,           // the crawler ended before the link was made (kCrawlerLink)
  kPackageFolderMissing = 6,  // the folder that holds the index package is missing (kOpening)
  kOpenFailed = 100,          // added to any failure of opening the index (kOpening)
  kConfig = 101,              // the index's "Config" cannot be read (kOpening)
};
enum When : int32_t {
  kOpening = 1,
  kIndexNeeded = 2,
  kCrawlerLink = 3,
};
}  // namespace IndexerErrors

// "ExtT": the indexer's extractor threads and the launch of their helpers.
namespace ExtractorThreadErrors {
inline constexpr uint32_t kClass = FourCC("ExtT");
enum What : int32_t {
  kHelperGone = 1,         // the helper ended before the link was made
  kHelperAnswer = 2,       // the helper's greeting answer is wrong
  kHelperVersion = 3,      // the helper's major version is too new
  kHelperNotSameUser = 4,  // the peer that answered is not of this user
  kNoLink = 5,             // the helper never wrote its port, or kept refusing
};
enum When : int32_t {
  kLaunch = 2,
};
}  // namespace ExtractorThreadErrors

// The level a worker thread adds to an exception it reports: class of the thread, what
// kReported, when kInRun. ExtractorThreadErrors::kClass serves the extractor threads.
namespace ThreadReportErrors {
inline constexpr uint32_t kCrawlerCommandSender = FourCC("CCSn");
inline constexpr uint32_t kCrawlerResultReceiver = FourCC("CRRe");
inline constexpr uint32_t kConnectionListener = FourCC("CLis");
inline constexpr uint32_t kQuorvalCommandReceiver = FourCC("QCRc");
inline constexpr uint32_t kQuorvalResultSender = FourCC("QRSn");
inline constexpr uint32_t kStarterSettingsWatcher = FourCC("SSWa");
inline constexpr uint32_t kArchiveUploader = FourCC("ArUp");
enum : int32_t {
  kReported = 100,
  kInRun = 1,
};
}  // namespace ThreadReportErrors

// "Crwl": the crawler; what is always kAdded, when says where.
namespace CrawlerErrors {
inline constexpr uint32_t kClass = FourCC("Crwl");
enum What : int32_t {
  kAdded = 100,
};
enum When : int32_t {
  kWalk = 1,     // an item of the walk (Crawler::Crawl)
  kExtract = 2,  // single-file extraction
  kOutOfMemory = 3,
  kParamsFile = 4,  // the params file names no index folder
};
}  // namespace CrawlerErrors

// "Mail": a mail file cannot be opened (err = errno, name = path).
namespace MailErrors {
inline constexpr uint32_t kClass = FourCC("Mail");
enum : int32_t { kCannotOpen = 1, kOnly = 1 };
}  // namespace MailErrors

// "PDFx": a PDF refused before Poppler reads it (its streams inflate beyond the bounds).
namespace PDFErrors {
inline constexpr uint32_t kClass = FourCC("PDFx");
enum : int32_t { kRefused = 1, kStreamGuard = 2 };
}  // namespace PDFErrors

// "Zipx": zip packages of office documents (name = the path and part).
namespace ZipErrors {
inline constexpr uint32_t kClass = FourCC("Zipx");
enum What : int32_t {
  kNotZip = 1,          // not a readable zip archive
  kPartTooLarge = 2,    // a part is over the bound (kDeclared or kInflating)
  kPartsTooLarge = 3,   // the parts together inflate beyond the bound
  kPartUnreadable = 4,  // a part cannot be read (kDeclared) or is damaged (kInflating)
  kNestedTooDeeply = 5,
};
enum When : int32_t {
  kDeclared = 1,  // found before anything is inflated
  kInflating = 2,
};
}  // namespace ZipErrors

// "SCen": the search-center engine's own faults. Errors of the services below it pass
// through with a level of this class appended where the engine knows what it was doing.
namespace EngineErrors {
inline constexpr uint32_t kClass = FourCC("SCen");
// what codes of class "SCen".
enum : int32_t {
  // 1 is no longer used (calls of earlier releases that had no body yet).
  kBadHandle = 2,     // a null or foreign handle
  kThreadStart = 3,   // an engine thread could not start
  kProtocol = 4,      // the peer broke the protocol (err: the QVDisconnectReason)
  kLogin = 5,         // the login was refused (err: the QVDisconnectReason)
  kNotAllowed = 6,    // the call does not apply to this source (removing a local source)
  kSettingsFile = 7,  // a settings file could not be written (err: errno)
  kLaunch = 8,        // the local indexer could not be launched (err: the QVErrorCode)
  kNotAvailable = 9,  // what the call asks is not available for this source (a remote server)
};
}  // namespace EngineErrors
