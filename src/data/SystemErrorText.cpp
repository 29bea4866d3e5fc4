/*
 * Maps errno values to fixed French messages, grouping codes that mean the same to the user. Only
 * ENOENT depends on the caller's flag.
 */
#include "SystemErrorText.h"

#include <cerrno>

namespace filbrac::data {

std::string systemErrorText(int error, bool folderMissing)
{
    switch (error) {
    case ENOENT:
        return folderMissing ? "Le chemin d'acc\u00e8s sp\u00e9cifi\u00e9 est introuvable"
                             : "Le fichier sp\u00e9cifi\u00e9 est introuvable";
    // Part of the path is not a folder, so the path is reported as missing whatever
    // `folderMissing` says.
    case ENOTDIR:
        return "Le chemin d'acc\u00e8s sp\u00e9cifi\u00e9 est introuvable";
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return "Acc\u00e8s refus\u00e9";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return "Espace insuffisant sur le disque";
    case EBUSY:
    case ETXTBSY:
    // On Linux this equals EAGAIN, so adding a separate EAGAIN label would not compile.
    case EWOULDBLOCK:
        return "Le processus ne peut pas acc\u00e9der au fichier car ce fichier est utilis\u00e9 par un autre processus";
    case EEXIST:
        return "Impossible de cr\u00e9er un fichier d\u00e9j\u00e0 existant";
    case ENAMETOOLONG:
        return "Le nom de fichier ou l'extension est trop long";
    case EMFILE:
    case ENFILE:
        return "Le syst\u00e8me ne peut pas ouvrir le fichier";
    case ENOMEM:
        return "M\u00e9moire insuffisante pour traiter cette commande";
    case EIO:
        return "La requ\u00eate n'a pas pu \u00eatre ex\u00e9cut\u00e9e en raison d'une erreur d'E/S de p\u00e9riph\u00e9rique";
    case ELOOP:
    case EINVAL:
        return "Le nom de fichier, de r\u00e9pertoire ou de volume est incorrect";
    // Codes without their own text show their number, so 32 on Linux ends the message with "32".
    default:
        return "Erreur syst\u00e8me " + std::to_string(error);
    }
}

} // namespace filbrac::data
