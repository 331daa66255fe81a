#include "settings/IndexedLocationController.h"

IndexedLocationController::IndexedLocationController(QObject* parent) : QObject(parent) {}
IndexedLocationController::~IndexedLocationController() = default;
QWidget* IndexedLocationController::view() const { return nullptr; }
void IndexedLocationController::loadCollection(QVCollectionRef, const QVSourceInfos*) {}
bool IndexedLocationController::loaded() const { return false; }
QString IndexedLocationController::commonIndexedFoldersAncestor() const { return "/"; }
void IndexedLocationController::applyChangesForCollection(QVCollectionRef) {}
void IndexedLocationController::didSelectTabView() {}
void IndexedLocationController::blackListOpen() {}
void IndexedLocationController::terminateAndRelease() {}
