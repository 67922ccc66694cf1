// Owning pointers for libgit2's objects, each freed with its own function.
#pragma once

#include <git2.h>

#include <memory>

namespace corvina {

// Calls the libgit2 free function given as a template argument; unique_ptr skips its deleter when
// the pointer is null.
template <typename T, void (*Free)(T*)> struct GitDeleter {
    void operator()(T* p) const { Free(p); }
};
// Each alias pairs a libgit2 type with its own free function. A CommitPtr, for example, calls
// git_commit_free when it goes out of scope, on every return path.
template <typename T, void (*Free)(T*)> using GitPtr = std::unique_ptr<T, GitDeleter<T, Free>>;

using BlobPtr = GitPtr<git_blob, git_blob_free>;
using BuilderPtr = GitPtr<git_treebuilder, git_treebuilder_free>;
using CommitPtr = GitPtr<git_commit, git_commit_free>;
using ConflictsPtr = GitPtr<git_index_conflict_iterator, git_index_conflict_iterator_free>;
using EntryPtr = GitPtr<git_tree_entry, git_tree_entry_free>;
using IndexPtr = GitPtr<git_index, git_index_free>;
using ObjectPtr = GitPtr<git_object, git_object_free>;
using RefPtr = GitPtr<git_reference, git_reference_free>;
using RemotePtr = GitPtr<git_remote, git_remote_free>;
using SignaturePtr = GitPtr<git_signature, git_signature_free>;
using TreePtr = GitPtr<git_tree, git_tree_free>;
using WalkPtr = GitPtr<git_revwalk, git_revwalk_free>;

} // namespace corvina
