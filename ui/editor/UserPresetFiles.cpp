#include "UserPresetFiles.h"

#include "engine/state/StateXml.h"
#include "engine/ZVVellAudioProcessor.h"
#include "ui/text/Language.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zvvell::presets
{
    namespace
    {
        // Closes a POSIX descriptor when it goes out of scope, unless released.
        struct Descriptor
        {
            explicit Descriptor (int fdToOwn) : fd (fdToOwn) {}
            ~Descriptor()
            {
                if (fd >= 0)
                    ::close (fd);
            }

            Descriptor (const Descriptor&) = delete;
            Descriptor& operator= (const Descriptor&) = delete;

            // Closes now and reports whether the close succeeded (a delayed write error shows here).
            bool close()
            {
                const auto result = ::close (fd);
                fd = -1;
                return result == 0;
            }

            int fd;
        };

        // Repeats a read or write step until `size` bytes are done; false on an error or when a
        // step makes no progress (a read at the end of the file).
        template <typename Step>
        bool repeatUntilDone (size_t size, Step step)
        {
            size_t done = 0;

            while (done < size)
            {
                const auto moved = step (done, size - done);

                if (moved < 0 && errno == EINTR)
                    continue;

                if (moved <= 0)
                    return false;

                done += (size_t) moved;
            }

            return true;
        }

        bool writeAll (int fd, const char* bytes, size_t size)
        {
            return repeatUntilDone (size, [&] (size_t done, size_t left) { return ::write (fd, bytes + done, left); });
        }

        bool readAll (int fd, char* bytes, size_t size)
        {
            return repeatUntilDone (size, [&] (size_t done, size_t left) { return ::read (fd, bytes + done, left); });
        }

        // True when one more read finds the end of the file (it did not grow while being read).
        bool atEndOfFile (int fd)
        {
            for (;;)
            {
                char extra;
                const auto got = ::read (fd, &extra, 1);

                if (got < 0 && errno == EINTR)
                    continue;

                return got == 0;
            }
        }

        // The folder part of an absolute path as text ("/" for a file at the root).
        std::string folderOf (const std::string& path)
        {
            const auto slash = path.find_last_of ('/');
            return slash == 0 || slash == std::string::npos ? std::string ("/") : path.substr (0, slash);
        }

        // The most symbolic links one path lookup follows on Linux.
        constexpr int maximumLinkHops = 40;

        // The path a save writes to: `target` itself, or, when it is a symbolic link, the end of
        // its chain of links, which need not exist yet (a dangling link's target is created). The
        // links are followed as the system follows them: a relative link is read from the folder
        // that holds it, and the path is kept as text, never tidied, because ".." after a linked
        // folder is not the folder named before it. Empty when a link cannot be read or the chain
        // goes round in a loop.
        std::string pathBehindLinks (const juce::File& target)
        {
            auto path = target.getFullPathName().toStdString();
            std::vector<char> text (PATH_MAX + 1);

            for (int hop = 0; hop <= maximumLinkHops; ++hop)
            {
                struct stat info {};

                if (::lstat (path.c_str(), &info) != 0 || ! S_ISLNK (info.st_mode))
                    return path;

                const auto length = ::readlink (path.c_str(), text.data(), text.size());

                if (length <= 0 || (size_t) length >= text.size())
                    return {};

                const std::string linked (text.data(), (size_t) length);
                path = linked.front() == '/' ? linked : folderOf (path) + "/" + linked;
            }

            return {};
        }

        // The rename is durable only once the folder's entry is on disk; a failure here changes
        // nothing the user can see, so its result is not part of the save's outcome.
        void syncFolder (const std::string& folder)
        {
            const Descriptor dir (::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));

            if (dir.fd >= 0)
                ::fsync (dir.fd);
        }

        // A new, hidden file in `folder` with a short name of fixed length, created exclusively so
        // nothing else is clobbered. Returns its descriptor (or -1) and its path.
        int createTemporaryIn (const std::string& folder, std::string& temporary)
        {
            for (int attempt = 0; attempt < 16; ++attempt)
            {
                const auto suffix = juce::String::toHexString ((juce::uint32) juce::Random::getSystemRandom().nextInt())
                                        .paddedLeft ('0', 8);
                temporary = folder + "/.zvvell-" + suffix.toStdString() + ".tmp";

                const auto fd = ::open (temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

                if (fd >= 0 || errno != EEXIST)
                    return fd;
            }

            return -1;
        }

        // Gives the new file the permission bits of the preset it replaces; a new preset keeps
        // the ones it was created with.
        bool keepPermissionsOf (const std::string& target, int fd)
        {
            struct stat info {};

            if (::stat (target.c_str(), &info) != 0 || ! S_ISREG (info.st_mode))
                return true;

            return ::fchmod (fd, info.st_mode & 07777) == 0;
        }

        // Reads a whole regular file into `data`; loaded here means "read whole, ready to hand
        // over". Nothing is read before the type and size are checked.
        LoadResult readWholeFile (const juce::File& file, juce::MemoryBlock& data)
        {
            if (file == juce::File())
                return LoadResult::noFile;

            // Non-blocking, so that opening a pipe never waits for a writer; the type is then checked
            // on the open descriptor itself.
            Descriptor in (::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));

            if (in.fd < 0)
                return errno == ENOENT || errno == ENOTDIR ? LoadResult::noFile : LoadResult::unreadable;

            struct stat info {};

            if (::fstat (in.fd, &info) != 0)
                return LoadResult::unreadable;

            if (! S_ISREG (info.st_mode))
                return LoadResult::notARegularFile;

            // Nothing longer than the longest block the processor accepts is read at all.
            if (info.st_size < 0 || info.st_size > state::maximumStateBlockBytes)
                return LoadResult::tooLarge;

            const auto size = (size_t) info.st_size;
            juce::MemoryBlock bytes;

            if (size > 0)
            {
                try
                {
                    bytes.setSize (size, false);
                }
                catch (const std::bad_alloc&)
                {
                    return LoadResult::unreadable;
                }

                if (! readAll (in.fd, static_cast<char*> (bytes.getData()), size))
                    return LoadResult::unreadable;
            }

            if (! atEndOfFile (in.fd))
                return LoadResult::unreadable;

            data.swapWith (bytes);
            return LoadResult::loaded;
        }
    }

    juce::String saveDialogTitle()
    {
        return locale::tr ("Save ZV. VELL preset", "Salvar preset do ZV. VELL");
    }

    juce::String loadDialogTitle()
    {
        return locale::tr ("Load ZV. VELL preset", "Carregar preset do ZV. VELL");
    }

    juce::File userDocumentsFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    }

    juce::File presetsFolder (const juce::File& documentsFolder)
    {
        // An empty folder would put the presets at the file system's root.
        if (documentsFolder == juce::File())
            return {};

        const auto folder = documentsFolder.getChildFile (folderName);
        folder.createDirectory();
        return folder;
    }

    SaveTarget saveTargetFor (const juce::File& chosen)
    {
        if (chosen == juce::File())
            return {};

        SaveTarget target;
        target.file = chosen.withFileExtension (fileExtension);
        target.askBeforeReplacing = target.file != chosen && target.file.exists();
        return target;
    }

    SaveResult writePresetData (const juce::MemoryBlock& data, const juce::File& target)
    {
        if (target == juce::File())
            return SaveResult::noTarget;

        // An empty block would leave an empty preset (or none) in place of a good one.
        if (data.isEmpty())
            return SaveResult::emptyState;

        // Over a symbolic link the preset the link names is replaced, in its own folder, and the
        // link stays a link.
        const auto destination = pathBehindLinks (target);

        if (destination.empty())
            return SaveResult::cannotReplace;

        const auto folder = folderOf (destination);
        std::string temporary;
        Descriptor out (createTemporaryIn (folder, temporary));

        if (out.fd < 0)
            return SaveResult::cannotCreateTemporary;

        const auto removeTemporary = [&temporary] { ::unlink (temporary.c_str()); };

        if (! writeAll (out.fd, static_cast<const char*> (data.getData()), data.getSize())
            || ! keepPermissionsOf (destination, out.fd)
            || ::fsync (out.fd) != 0
            || ! out.close())
        {
            removeTemporary();
            return SaveResult::writeFailed;
        }

        // One rename replaces the old preset with the complete new one, never with a part of it.
        if (::rename (temporary.c_str(), destination.c_str()) != 0)
        {
            const auto error = errno;
            removeTemporary();
            return error == ENAMETOOLONG ? SaveResult::nameTooLong : SaveResult::cannotReplace;
        }

        syncFolder (folder);
        return SaveResult::saved;
    }

    SaveResult savePresetToFile (juce::AudioProcessor& processor, const juce::File& target)
    {
        if (target == juce::File())
            return SaveResult::noTarget;

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return writePresetData (state, target);
    }

    LoadResult loadPresetFromFile (ZVVellAudioProcessor& processor, const juce::File& file)
    {
        juce::MemoryBlock data;
        const auto result = readWholeFile (file, data);

        if (result != LoadResult::loaded)
            return result;

        return processor.loadStateBlock (data.getData(), (int) data.getSize()) ? LoadResult::loaded : LoadResult::refused;
    }

    namespace
    {
        // A text with "%name%" and "%folder%" filled in (the folder in quotes, as a path may hold
        // spaces).
        juce::String aboutFile (const juce::String& text, const juce::String& name, const juce::String& folder)
        {
            return text.replace ("%name%", name).replace ("%folder%", folder.quoted());
        }

        juce::String aboutFile (const juce::String& text, const juce::File& file)
        {
            return aboutFile (text, file.getFileName(), file.getParentDirectory().getFullPathName());
        }

        // The folder a save of `target` writes into: the target's own folder, or, when the target
        // is a symbolic link, the folder of the preset it names (as the system finds it).
        juce::String folderWrittenBy (const juce::File& target)
        {
            const auto destination = pathBehindLinks (target);

            if (destination.empty() || destination == target.getFullPathName().toStdString())
                return target.getParentDirectory().getFullPathName();

            const auto folder = folderOf (destination);
            std::vector<char> resolved (PATH_MAX + 1);

            if (::realpath (folder.c_str(), resolved.data()) != nullptr)
                return juce::String::fromUTF8 (resolved.data());

            return juce::String::fromUTF8 (folder.c_str());
        }
    }

    juce::String saveOutcomeMessage (SaveResult result, const juce::File& target)
    {
        using locale::tr;

        // Over a symbolic link the folder named is the one the preset would have been written in.
        const auto name = target.getFileName();
        const auto folder = folderWrittenBy (target);

        switch (result)
        {
            case SaveResult::saved:
            case SaveResult::noTarget:
                return {};
            case SaveResult::emptyState:
                return aboutFile (tr ("The preset \"%name%\" was not saved in the folder %folder%: the plug-in gave no state to write.",
                                      "O preset \"%name%\" n\xc3\xa3o foi salvo na pasta %folder%: o plug-in n\xc3\xa3o forneceu estado para gravar."),
                                  name, folder);
            case SaveResult::cannotCreateTemporary:
                return aboutFile (tr ("The preset \"%name%\" was not saved: the folder %folder% cannot be written to.",
                                      "O preset \"%name%\" n\xc3\xa3o foi salvo: n\xc3\xa3o \xc3\xa9 poss\xc3\xadvel gravar na pasta %folder%."),
                                  name, folder);
            case SaveResult::writeFailed:
                return aboutFile (tr ("The preset \"%name%\" was not saved: writing it to the folder %folder% failed (the disk may be full).",
                                      "O preset \"%name%\" n\xc3\xa3o foi salvo: a grava\xc3\xa7\xc3\xa3o na pasta %folder% falhou (o disco pode estar cheio)."),
                                  name, folder);
            case SaveResult::nameTooLong:
                return aboutFile (tr ("The preset \"%name%\" was not saved: the name is too long for the folder %folder%.",
                                      "O preset \"%name%\" n\xc3\xa3o foi salvo: o nome \xc3\xa9 longo demais para a pasta %folder%."),
                                  name, folder);
            case SaveResult::cannotReplace:
                return aboutFile (tr ("The preset \"%name%\" was not saved: what the folder %folder% holds under that name cannot be replaced.",
                                      "O preset \"%name%\" n\xc3\xa3o foi salvo: o que a pasta %folder% guarda com esse nome n\xc3\xa3o pode ser substitu\xc3\xad" "do."),
                                  name, folder);
        }

        return {};
    }

    juce::String loadOutcomeMessage (LoadResult result, const juce::File& file)
    {
        using locale::tr;

        if (file == juce::File())
            return {};

        switch (result)
        {
            case LoadResult::loaded:
                return {};
            case LoadResult::refused:
                return aboutFile (tr ("\"%name%\" in the folder %folder% is not a ZV. VELL preset; nothing was changed.",
                                      "\"%name%\" na pasta %folder% n\xc3\xa3o \xc3\xa9 um preset do ZV. VELL; nada foi alterado."),
                                  file);
            case LoadResult::noFile:
                return aboutFile (tr ("\"%name%\" was not found in the folder %folder%; nothing was changed.",
                                      "\"%name%\" n\xc3\xa3o foi encontrado na pasta %folder%; nada foi alterado."),
                                  file);
            case LoadResult::notARegularFile:
                return aboutFile (tr ("\"%name%\" in the folder %folder% is not a file; nothing was changed.",
                                      "\"%name%\" na pasta %folder% n\xc3\xa3o \xc3\xa9 um arquivo; nada foi alterado."),
                                  file);
            case LoadResult::tooLarge:
                return aboutFile (tr ("\"%name%\" in the folder %folder% is too large to be a ZV. VELL preset; nothing was changed.",
                                      "\"%name%\" na pasta %folder% \xc3\xa9 grande demais para ser um preset do ZV. VELL; nada foi alterado."),
                                  file);
            case LoadResult::unreadable:
                return aboutFile (tr ("\"%name%\" in the folder %folder% could not be read; nothing was changed.",
                                      "\"%name%\" na pasta %folder% n\xc3\xa3o p\xc3\xb4" "de ser lido; nada foi alterado."),
                                  file);
        }

        return {};
    }
}
