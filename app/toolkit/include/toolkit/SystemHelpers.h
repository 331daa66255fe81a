// System helpers used throughout the application: the running system's version (the
// kernel release, read once), the processor counts, a microsecond wall clock, rounded
// rectangle paths, and the start-up check of a randomised application path. The version
// cache is filled once, safely from any thread; the other functions keep no state.
#pragma once

#include <QPainterPath>
#include <QRectF>
#include <cstdint>

class QPainter;

int64_t GetSystemVersionMajor();
int64_t GetSystemVersionMinor();
int64_t GetSystemVersionBugFix();
// Whether the running version is at least major.minor(.bugFix), compared number by number.
bool SystemVersionAtLeast(int major, int minor);
bool SystemVersionAtLeast2(int major, int minor, int bugFix);
// The fixed tests of the systems the windows were written for (10.5 to 11): every system
// this build runs on has what they guard, so they are all true.
inline bool SystemVersion10_5() { return true; }
inline bool SystemVersion10_6() { return true; }
inline bool SystemVersion10_7() { return true; }
inline bool SystemVersion10_8() { return true; }
inline bool SystemVersion10_9() { return true; }
inline bool SystemVersion10_15() { return true; }
inline bool SystemVersion11() { return true; }
// The version numbers of a release text such as "6.1.0-13-amd64" (missing numbers are 0).
void ParseSystemVersion(const char* release, int64_t* major, int64_t* minor, int64_t* bugFix);

// The processor counts (each output may be null): physical and logical maximum (every core
// the machine has), physical and logical available (the online ones). Outputs stay 1 when
// nothing can be read. Answers 0.
int SystemCountCPUCores(int* physicalMaximum, int* logicalMaximum, int* physicalAvailable, int* logicalAvailable);

// Microseconds since 1970-01-01 (wall clock).
int64_t getCurrentMicroTime();

// A closed rounded rectangle with the corner radii ovalWidth and ovalHeight; a plain
// rectangle when either is 0.
void addRoundedRectToPath(QPainterPath& path, const QRectF& rect, qreal ovalWidth, qreal ovalHeight);
void fillRoundedRect(QPainter* painter, const QRectF& rect, qreal ovalWidth, qreal ovalHeight);
void strokeRoundedRect(QPainter* painter, const QRectF& rect, qreal ovalWidth, qreal ovalHeight);

// Warns once at start-up when the application runs from a randomised (translocated) path;
// there is none on this platform unless the path holds "/AppTranslocation/".
void CheckPathRandomization();
