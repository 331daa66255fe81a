// IndexerParts: the indexer's collaborators in one record, for tests and the wiring that
// reach past the entry points. References into the Indexer; valid as long as it lives.
#pragma once

#include <exception>

#include "core/IndexerAction.h"
#include "common/CPipe.h"

class ActionLoop;
class CrawlerLink;
class CrawlQueue;
class ExtractionQueue;
class ExtractorPool;
class IndexPackage;
class IndexerSettingsStore;
class IndexerStatus;
class QueryService;
class SessionEnd;
struct CrawlState;
struct LaunchData;

struct IndexerParts {
  CrawlState& crawl;
  CrawlQueue& queue;
  SessionEnd& sessionEnd;
  CrawlerLink& link;
  IndexPackage& package;
  IndexerSettingsStore& settingsStore;
  IndexerStatus& status;
  QueryService& service;
  ExtractionQueue& extraction;
  ExtractorPool& extractors;
  ActionLoop& loop;
  LaunchData& launch;
  CPipe<IndexerAction::Action>& actionPipe;
  CPipe<std::exception*>& exceptionPipe;
};
