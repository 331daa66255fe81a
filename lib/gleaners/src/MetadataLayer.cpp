/*
 * Writes the attributes that follow from the file system alone, such as name, size, dates and
 * type, into a property list dictionary. The type identifier is settled first, because both the
 * content type and its conformance tree are built from it.
 */
#include "gleaners/MetadataLayer.h"

#include "bedrock/CUTFConverter.h"
#include "gleaners/FileSpecCachedInfo.h"
#include "toolbelt/UTF16Helpers.h"
#include "gleaners/UniformTypes.h"

void MetadataLayer::GetFileSystemAttributes(FileSpecCachedInfo& file,
                                            const BasicExtractor::MetaType& metaType,
                                            CPropertyList::Dictionary& out) {
  using PL = CPropertyList;
  std::string name = CUTFConverter::ToUTF8(file.GetFileName());
  std::string uti = metaType.uti;
  // An identifier already present in metaType wins; otherwise one is derived from the lowercased
  // extension, the type and creator codes, and whether this is a folder.
  if (uti.empty())
    uti = GetUTIForAttributes(ToLowerCopy(file.GetExtension()), metaType.type, metaType.creator,
                              file.IsFolder());
  PL::Array tree;
  for (const std::string& identifier : UTIConformanceTree(uti)) tree.push_back(PL::String(identifier));

  out["kMDItemFSName"] = PL::String(name);
  out["kMDItemDisplayName"] = PL::String(name);
  out["kMDItemFSSize"] = PL::Integer(file.GetFileSize());
  out["kMDItemContentType"] = PL::String(uti);
  out["kMDItemContentTypeTree"] = PL::MakeArray(std::move(tree));
  out["kMDItemFSCreationDate"] = PL::MakeDate({file.GetFileCreationDateUTC()});
  // The content dates repeat the file system's dates, as nothing is read from inside the file
  // here.
  out["kMDItemContentCreationDate"] = PL::MakeDate({file.GetFileCreationDateUTC()});
  out["kMDItemFSContentChangeDate"] = PL::MakeDate({file.GetFileModifDateUTC()});
  out["kMDItemContentModificationDate"] = PL::MakeDate({file.GetFileModifDateUTC()});
  out["kMDItemAttributeChangeDate"] = PL::MakeDate({file.GetFileAttributesModifDateUTC()});
  out["kMDItemFSInvisible"] = PL::Bool(!file.IsVisible());
  out["kMDItemFSLabel"] = PL::Integer(file.GetFileLabel());
}
