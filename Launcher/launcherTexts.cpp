/*
 * Holds every interface string of the launcher in one flat, row-major table, where each row is one
 * message and its five language columns sit next to each other. Callers never index the table
 * directly; they pass a row number to launcherText, which reads the current interface language
 * from uiLanguageIndex and returns the matching cell. Beside the table sit the display names of
 * the five interface languages, short and long titles for the three games, and a map from game
 * index to the row that holds that game's story blurb. Rows 28, 30, 33, 34, 40, 45, 48 and 60 are
 * printf formats, so callers format them with their own arguments rather than show them as they
 * are.
 */
#include "launcherTexts.h"

#include "launcherApp.h"

// Five columns a row: en, es, fr, it, de. Printf rows keep the English row's
// conversions in the same order in every column.
const char* const launcherTexts[kLauncherTextRows * kLauncherTextLanguages] = {
    // 0
    "Noctavel: Ashgrove - Launcher",
    "Noctavel: Ashgrove - Lanzador",
    "Noctavel: Ashgrove - Lanceur",
    "Noctavel: Ashgrove - Avvio",
    "Noctavel: Ashgrove - Starter",
    // 1
    "Launch Menu",
    "Menú de inicio",
    "Menu de lancement",
    "Menu di avvio",
    "Startmenü",
    // 2
    "PLAY NOCTAVEL",
    "JUGAR A NOCTAVEL",
    "JOUER À NOCTAVEL",
    "GIOCA A NOCTAVEL",
    "NOCTAVEL SPIELEN",
    // 3
    "PLAY NOCTAVEL 2",
    "JUGAR A NOCTAVEL 2",
    "JOUER À NOCTAVEL 2",
    "GIOCA A NOCTAVEL 2",
    "NOCTAVEL 2 SPIELEN",
    // 4
    "PLAY NOCTAVEL 3",
    "JUGAR A NOCTAVEL 3",
    "JOUER À NOCTAVEL 3",
    "GIOCA A NOCTAVEL 3",
    "NOCTAVEL 3 SPIELEN",
    // 5
    "PLAY VETHRA",
    "JUGAR A VETHRA",
    "JOUER À VETHRA",
    "GIOCA A VETHRA",
    "VETHRA SPIELEN",
    // 6
    "Settings",
    "Ajustes",
    "Réglages",
    "Impostazioni",
    "Einstellungen",
    // 7
    "DEFAULT SETTINGS",
    "AJUSTES PREDETERMINADOS",
    "RÉGLAGES PAR DÉFAUT",
    "IMPOSTAZIONI PREDEFINITE",
    "STANDARDEINSTELLUNGEN",
    // 8
    "The 1992 game with fixes, no extras",
    "El juego de 1992 con correcciones, sin extras",
    "Le jeu de 1992 avec des corrections, sans extras",
    "Il gioco del 1992 con correzioni, senza extra",
    "Das Spiel von 1992 mit Korrekturen, ohne Extras",
    // 9
    "Options changed: click to restore",
    "Opciones cambiadas: pulsa para restaurar",
    "Options modifiées : cliquez pour rétablir",
    "Opzioni modificate: clic per ripristinare",
    "Optionen geändert: klicken zum Zurücksetzen",
    // 10
    "Game language",
    "Idioma del juego",
    "Langue du jeu",
    "Lingua del gioco",
    "Spielsprache",
    // 11
    "No language files found",
    "No se encontraron archivos de idioma",
    "Aucun fichier de langue trouvé",
    "Nessun file di lingua trovato",
    "Keine Sprachdateien gefunden",
    // 12
    "Game data folder",
    "Carpeta de datos del juego",
    "Dossier des données du jeu",
    "Cartella dei dati del gioco",
    "Ordner der Spieldaten",
    // 13
    "Browse...",
    "Examinar...",
    "Parcourir...",
    "Sfoglia...",
    "Durchsuchen...",
    // 14
    "Choose the folder that contains the game data",
    "Elige la carpeta que contiene los datos del juego",
    "Choisissez le dossier qui contient les données du jeu",
    "Scegli la cartella che contiene i dati del gioco",
    "Wähle den Ordner, der die Spieldaten enthält",
    // 15
    "Choose the GOG or Steam installation, or a copy of the data",
    "Elige la instalación de GOG o Steam, o una copia de los datos",
    "Choisissez l'installation GOG ou Steam, ou une copie des données",
    "Scegli l'installazione GOG o Steam, o una copia dei dati",
    "Wähle die GOG- oder Steam-Installation oder eine Kopie der Daten",
    // 16
    "EXIT",
    "SALIR",
    "QUITTER",
    "ESCI",
    "BEENDEN",
    // 17
    "Interface",
    "Interfaz",
    "Interface",
    "Interfaccia",
    "Oberfläche",
    // 18
    "Kesto was not found next to the launcher",
    "No se encontró Kesto junto al lanzador",
    "Kesto est introuvable à côté du lanceur",
    "Kesto non è stato trovato accanto all'avvio",
    "Kesto wurde nicht neben dem Starter gefunden",
    // 19
    "The game could not be started (see launcher.log)",
    "No se pudo iniciar el juego (ver launcher.log)",
    "Le jeu n'a pas pu être lancé (voir launcher.log)",
    "Impossibile avviare il gioco (vedi launcher.log)",
    "Das Spiel konnte nicht gestartet werden (siehe launcher.log)",
    // 20
    "Mystery, horror, adventure",
    "Misterio, terror, aventura",
    "Mystère, horreur, aventure",
    "Mistero, orrore, avventura",
    "Rätsel, Grusel, Abenteuer",
    // 21
    "Vethra not found (VETH folder)",
    "Vethra no encontrado (carpeta VETH)",
    "Vethra introuvable (dossier VETH)",
    "Vethra non trovato (cartella VETH)",
    "Vethra nicht gefunden (Ordner VETH)",
    // 22
    "GOG/Steam installation",
    "Instalación de GOG/Steam",
    "Installation GOG/Steam",
    "Installazione GOG/Steam",
    "GOG-/Steam-Installation",
    // 23
    "Copy of the game data",
    "Copia de los datos del juego",
    "Copie des données du jeu",
    "Copia dei dati del gioco",
    "Kopie der Spieldaten",
    // 24
    "Debug mode",
    "Modo de depuración",
    "Mode débogage",
    "Modalità debug",
    "Debug-Modus",
    // 25
    "Update",
    "Actualizar",
    "Mettre à jour",
    "Aggiorna",
    "Aktualisieren",
    // 26
    "Updates",
    "Actualizaciones",
    "Mises à jour",
    "Aggiornamenti",
    "Updates",
    // 27
    "Looking for a new version...",
    "Buscando una nueva versión...",
    "Recherche d'une nouvelle version...",
    "Ricerca di una nuova versione...",
    "Suche nach einer neuen Version...",
    // 28
    "You have the latest version (%s).",
    "Tienes la última versión (%s).",
    "Vous avez la dernière version (%s).",
    "Hai l'ultima versione (%s).",
    "Du hast die neueste Version (%s).",
    // 29
    "Could not look for updates (no connection?). See launcher.log.",
    "No se pudieron buscar actualizaciones (¿sin conexión?). Ver launcher.log.",
    "Impossible de chercher les mises à jour (pas de connexion ?). Voir launcher.log.",
    "Impossibile cercare aggiornamenti (nessuna connessione?). Vedi launcher.log.",
    "Konnte nicht nach Updates suchen (keine Verbindung?). Siehe launcher.log.",
    // 30
    "A new version is available: %s (you have %s). Install it now? Your settings, saves and backgrounds are kept.",
    "Hay una nueva versión: %s (tienes la %s). ¿Instalarla ahora? Se conservan tus ajustes, partidas y fondos.",
    "Une nouvelle version est disponible : %s (vous avez la %s). L'installer maintenant ? Vos réglages, sauvegardes et décors sont conservés.",
    "È disponibile una nuova versione: %s (hai la %s). Installarla ora? Impostazioni, salvataggi e sfondi vengono mantenuti.",
    "Eine neue Version ist verfügbar: %s (du hast %s). Jetzt installieren? Einstellungen, Spielstände und Hintergründe bleiben erhalten.",
    // 31
    "Install",
    "Instalar",
    "Installer",
    "Installa",
    "Installieren",
    // 32
    "Not now",
    "Ahora no",
    "Pas maintenant",
    "Non ora",
    "Nicht jetzt",
    // 33
    "Downloading and installing %s...",
    "Descargando e instalando %s...",
    "Téléchargement et installation de %s...",
    "Download e installazione di %s...",
    "%s wird heruntergeladen und installiert...",
    // 34
    "Updated to %s. The launcher will close: open it again.",
    "Actualizado a %s. El lanzador se cerrará: ábrelo de nuevo.",
    "Mis à jour vers %s. Le lanceur va se fermer : rouvrez-le.",
    "Aggiornato a %s. L'avvio si chiuderà: aprilo di nuovo.",
    "Auf %s aktualisiert. Der Starter wird geschlossen: öffne ihn erneut.",
    // 35
    "The update could not be installed; nothing was changed. See launcher.log.",
    "No se pudo instalar la actualización; no se cambió nada. Ver launcher.log.",
    "La mise à jour n'a pas pu être installée ; rien n'a été modifié. Voir launcher.log.",
    "Impossibile installare l'aggiornamento; non è cambiato nulla. Vedi launcher.log.",
    "Das Update konnte nicht installiert werden; nichts wurde geändert. Siehe launcher.log.",
    // 36
    "Accept",
    "Aceptar",
    "Accepter",
    "Accetta",
    "OK",
    // 37
    "Close",
    "Cerrar",
    "Fermer",
    "Chiudi",
    "Schließen",
    // 38
    "About",
    "Acerca de",
    "À propos",
    "Informazioni",
    "Über",
    // 39
    "A source port of the Noctavel trilogy and Vethra for modern PCs, with fixes and new options.",
    "Un port de código de la trilogía Noctavel y Vethra para PC modernos, con correcciones y nuevas opciones.",
    "Un portage de la trilogie Noctavel et de Vethra pour les PC modernes, avec des corrections et de nouvelles options.",
    "Un port della trilogia Noctavel e di Vethra per PC moderni, con correzioni e nuove opzioni.",
    "Eine Portierung der Noctavel-Trilogie und von Vethra für moderne PCs, mit Korrekturen und neuen Optionen.",
    // 40
    "Created by %s",
    "Creado por %s",
    "Créé par %s",
    "Creato da %s",
    "Erstellt von %s",
    // 41
    "Built with SDL 3 (zlib licence), Dear ImGui (MIT licence), stb (public domain) and zlib; fonts: Inter (SIL Open Font License 1.1). Ashgrove is free software. The games belong to their owners: you need your own copy of them.",
    "Hecho con SDL 3 (licencia zlib), Dear ImGui (licencia MIT), stb (dominio público) y zlib; fuentes: Inter (SIL Open Font License 1.1). Ashgrove es software libre. Los juegos pertenecen a sus dueños: necesitas tu propia copia.",
    "Réalisé avec SDL 3 (licence zlib), Dear ImGui (licence MIT), stb (domaine public) et zlib ; polices : Inter (SIL Open Font License 1.1). Ashgrove est un logiciel libre. Les jeux appartiennent à leurs propriétaires : il vous faut votre propre copie.",
    "Realizzato con SDL 3 (licenza zlib), Dear ImGui (licenza MIT), stb (pubblico dominio) e zlib; caratteri: Inter (SIL Open Font License 1.1). Ashgrove è software libero. I giochi appartengono ai loro proprietari: serve la tua copia.",
    "Erstellt mit SDL 3 (zlib-Lizenz), Dear ImGui (MIT-Lizenz), stb (gemeinfrei) und zlib; Schriften: Inter (SIL Open Font License 1.1). Ashgrove ist freie Software. Die Spiele gehören ihren Eigentümern: Du brauchst deine eigene Kopie.",
    // 42
    "Thank you to everyone who tests it and reports problems: every version is better thanks to you.",
    "Gracias a todos los que lo prueban e informan de problemas: cada versión es mejor gracias a vosotros.",
    "Merci à tous ceux qui le testent et signalent des problèmes : chaque version est meilleure grâce à vous.",
    "Grazie a tutti quelli che lo provano e segnalano problemi: ogni versione è migliore grazie a voi.",
    "Danke an alle, die es testen und Fehler melden: Jede Version wird durch euch besser.",
    // 43
    "Open GitHub",
    "Abrir GitHub",
    "Ouvrir GitHub",
    "Apri GitHub",
    "GitHub öffnen",
    // 44
    "Import...",
    "Importar...",
    "Importer...",
    "Importa...",
    "Importieren...",
    // 45
    "Copying the game... %d%%",
    "Copiando el juego... %d%%",
    "Copie du jeu... %d%%",
    "Copia del gioco... %d%%",
    "Spiel wird kopiert... %d%%",
    // 46
    "Game imported.",
    "Juego importado.",
    "Jeu importé.",
    "Gioco importato.",
    "Spiel importiert.",
    // 47
    "The game could not be copied. See launcher.log.",
    "No se pudo copiar el juego. Ver launcher.log.",
    "Le jeu n'a pas pu être copié. Voir launcher.log.",
    "Impossibile copiare il gioco. Vedi launcher.log.",
    "Das Spiel konnte nicht kopiert werden. Siehe launcher.log.",
    // 48
    "Android will ask you to update the app to %s: accept it. Your games, saves and settings are kept.",
    "Android te pedirá actualizar la app a %s: acéptalo. Se conservan tus juegos, partidas y ajustes.",
    "Android vous demandera de mettre l'application à jour vers %s : acceptez. Vos jeux, sauvegardes et réglages sont conservés.",
    "Android ti chiederà di aggiornare l'app a %s: accetta. Giochi, salvataggi e impostazioni vengono mantenuti.",
    "Android wird dich bitten, die App auf %s zu aktualisieren: stimme zu. Spiele, Spielstände und Einstellungen bleiben erhalten.",
    // 49
    "Language imported: choose it in Game language (Noctavel 3).",
    "Idioma importado: elígelo en Idioma del juego (Noctavel 3).",
    "Langue importée : choisissez-la dans Langue du jeu (Noctavel 3).",
    "Lingua importata: sceglila in Lingua del gioco (Noctavel 3).",
    "Sprache importiert: wähle sie unter Spielsprache (Noctavel 3).",
    // 50
    "Narrator imported: choose it in the game's options (F1, Noctavel).",
    "Narrador importado: elígelo en las opciones del juego (F1, Noctavel).",
    "Narrateur importé : choisissez-le dans les options du jeu (F1, Noctavel).",
    "Narratore importato: sceglilo nelle opzioni del gioco (F1, Noctavel).",
    "Erzähler importiert: wähle ihn in den Spieloptionen (F1, Noctavel).",
    // 51
    "Backgrounds and masks imported.",
    "Fondos y máscaras importados.",
    "Décors et masques importés.",
    "Sfondi e maschere importati.",
    "Hintergründe und Masken importiert.",
    // 52
    "Nothing to import in that folder: choose the game's folder (GOG or Steam), a language, a narrator, or Backgrounds or Masks.",
    "Nada que importar en esa carpeta: elige la carpeta del juego (GOG o Steam), un idioma, un narrador, o Backgrounds o Masks.",
    "Rien à importer dans ce dossier : choisissez le dossier du jeu (GOG ou Steam), une langue, un narrateur, ou Backgrounds ou Masks.",
    "Niente da importare in quella cartella: scegli la cartella del gioco (GOG o Steam), una lingua, un narratore, o Backgrounds o Masks.",
    "In diesem Ordner gibt es nichts zu importieren: Wähle den Spielordner (GOG oder Steam), eine Sprache, einen Erzähler oder Backgrounds oder Masks.",
    // 53
    "Your CD (image)",
    "Tu CD (imagen)",
    "Votre CD (image)",
    "Il tuo CD (immagine)",
    "Deine CD (Abbild)",
    // 54
    "Some game files are in no edition we know (see launcher.log)",
    "Algunos archivos del juego no son de ninguna edición conocida (ver launcher.log)",
    "Certains fichiers du jeu ne sont d'aucune édition connue (voir launcher.log)",
    "Alcuni file del gioco non sono di nessuna edizione nota (vedi launcher.log)",
    "Einige Spieldateien gehören zu keiner uns bekannten Ausgabe (siehe launcher.log)",
    // 55
    "Game files we do not know",
    "Archivos del juego desconocidos",
    "Fichiers du jeu inconnus",
    "File del gioco sconosciuti",
    "Unbekannte Spieldateien",
    // 56
    "Some game files are different from the editions we know (GOG, Steam and the CDs we have checked): they may be from another edition, changed or damaged. The game may not work well, freeze or close. If it is your original edition and something goes wrong, please tell us on GitHub which one you have (language, year) and send launcher.log and kesto.log: they list the files that differ, so we can make it work.",
    "Algunos archivos del juego difieren de las ediciones que conocemos (GOG, Steam y los CD que hemos comprobado): pueden ser de otra edición, estar modificados o dañados. El juego puede funcionar mal, bloquearse o cerrarse. Si es tu edición original y algo falla, dinos en GitHub cuál tienes (idioma, año) y envía launcher.log y kesto.log: indican los archivos distintos, para que podamos hacerlo funcionar.",
    "Certains fichiers du jeu diffèrent des éditions que nous connaissons (GOG, Steam et les CD vérifiés) : ils peuvent venir d'une autre édition, avoir été modifiés ou être abîmés. Le jeu peut mal fonctionner, se figer ou se fermer. Si c'est votre édition d'origine et que quelque chose ne va pas, dites-nous sur GitHub laquelle vous avez (langue, année) et envoyez launcher.log et kesto.log : ils listent les fichiers différents, pour que nous puissions le faire fonctionner.",
    "Alcuni file del gioco sono diversi dalle edizioni che conosciamo (GOG, Steam e i CD che abbiamo controllato): potrebbero essere di un'altra edizione, modificati o danneggiati. Il gioco potrebbe non funzionare bene, bloccarsi o chiudersi. Se è la tua edizione originale e qualcosa non va, dicci su GitHub quale hai (lingua, anno) e invia launcher.log e kesto.log: elencano i file diversi, così possiamo farlo funzionare.",
    "Einige Spieldateien weichen von den uns bekannten Ausgaben ab (GOG, Steam und die geprüften CDs): Sie können aus einer anderen Ausgabe stammen, verändert oder beschädigt sein. Das Spiel läuft vielleicht schlecht, hängt oder schließt sich. Wenn es deine Originalausgabe ist und etwas schiefgeht, sag uns auf GitHub, welche du hast (Sprache, Jahr), und schick launcher.log und kesto.log: Sie listen die abweichenden Dateien, damit wir es zum Laufen bringen.",
    // 57
    "Play anyway",
    "Jugar de todos modos",
    "Jouer quand même",
    "Gioca comunque",
    "Trotzdem spielen",
    // 58
    "Cancel",
    "Cancelar",
    "Annuler",
    "Annulla",
    "Abbrechen",
    // 59
    "Checking the game files...",
    "Comprobando los archivos del juego...",
    "Vérification des fichiers du jeu...",
    "Controllo dei file del gioco...",
    "Spieldateien werden geprüft...",
    // 60
    "%d game files are missing (see launcher.log)",
    "Faltan %d archivos del juego (ver launcher.log)",
    "%d fichiers du jeu manquent (voir launcher.log)",
    "Mancano %d file del gioco (vedi launcher.log)",
    "%d Spieldateien fehlen (siehe launcher.log)",
    // 61
    "Game files are missing",
    "Faltan archivos del juego",
    "Des fichiers du jeu manquent",
    "Mancano file del gioco",
    "Spieldateien fehlen",
    // 62
    "Files the game needs are not in this folder. When the game needs them it will close or freeze. Copy the game's folder again from your installation or your CD.",
    "Faltan en esta carpeta archivos que el juego necesita. Cuando los necesite, se cerrará o se bloqueará. Copia de nuevo la carpeta del juego desde tu instalación o tu CD.",
    "Des fichiers dont le jeu a besoin ne sont pas dans ce dossier. Quand le jeu en aura besoin, il se fermera ou se figera. Copiez de nouveau le dossier du jeu depuis votre installation ou votre CD.",
    "In questa cartella mancano file necessari al gioco. Quando il gioco ne avrà bisogno si chiuderà o si bloccherà. Copia di nuovo la cartella del gioco dalla tua installazione o dal tuo CD.",
    "Dateien, die das Spiel braucht, fehlen in diesem Ordner. Wenn das Spiel sie braucht, schließt es sich oder hängt. Kopiere den Spielordner erneut aus deiner Installation oder von deiner CD.",
    // 63
    "Do not warn again for these files",
    "No avisar más de estos archivos",
    "Ne plus avertir pour ces fichiers",
    "Non avvisare più per questi file",
    "Für diese Dateien nicht mehr warnen",
    // 64
    "Your options could not be saved",
    "No se pudieron guardar tus opciones",
    "Vos options n'ont pas pu être enregistrées",
    "Impossibile salvare le tue opzioni",
    "Deine Optionen konnten nicht gespeichert werden",
    // 65
    "The launcher could not write the file below. Its folder may be read-only, on a full disk or owned by another user. The game will start with the options it had before, and your saves may not be kept either. To fix it, move the game's folder to a place you can write to (for example your home folder) or change the folder's permissions.",
    "El lanzador no pudo escribir el archivo de abajo. Su carpeta puede ser de solo lectura, estar en un disco lleno o pertenecer a otro usuario. El juego se iniciará con las opciones que tenía, y puede que tampoco se guarden tus partidas. Para arreglarlo, mueve la carpeta del juego a un lugar donde puedas escribir (por ejemplo tu carpeta personal) o cambia los permisos de la carpeta.",
    "Le lanceur n'a pas pu écrire le fichier ci-dessous. Son dossier est peut-être en lecture seule, sur un disque plein ou à un autre utilisateur. Le jeu démarrera avec les options qu'il avait, et vos sauvegardes risquent de ne pas être conservées. Pour corriger cela, déplacez le dossier du jeu vers un endroit où vous pouvez écrire (par exemple votre dossier personnel) ou changez les droits du dossier.",
    "L'avvio non ha potuto scrivere il file qui sotto. La sua cartella potrebbe essere di sola lettura, su un disco pieno o di un altro utente. Il gioco partirà con le opzioni che aveva, e anche i salvataggi potrebbero non essere mantenuti. Per risolvere, sposta la cartella del gioco in un posto dove puoi scrivere (per esempio la tua cartella home) o cambia i permessi della cartella.",
    "Der Starter konnte die Datei unten nicht schreiben. Ihr Ordner ist vielleicht schreibgeschützt, auf einem vollen Datenträger oder gehört einem anderen Benutzer. Das Spiel startet mit seinen bisherigen Optionen, und auch deine Spielstände werden vielleicht nicht gespeichert. Verschiebe den Spielordner an einen Ort, an dem du schreiben darfst (zum Beispiel deinen Home-Ordner), oder ändere die Rechte des Ordners.",
    // 66
    "PLAY",
    "JUGAR",
    "JOUER",
    "GIOCA",
    "SPIELEN",
    // 67
    "Options",
    "Opciones",
    "Options",
    "Opzioni",
    "Optionen",
    // 68
    "Picture and effects",
    "Imagen y efectos",
    "Image et effets",
    "Immagine ed effetti",
    "Bild und Effekte",
    // 69
    "Controls",
    "Controles",
    "Commandes",
    "Comandi",
    "Steuerung",
    // 70
    "Keyboard and controller",
    "Teclado y mando",
    "Clavier et manette",
    "Tastiera e controller",
    "Tastatur und Controller",
    // 71
    "Audio",
    "Audio",
    "Audio",
    "Audio",
    "Audio",
    // 72
    "Music and voices",
    "Música y voces",
    "Musique et voix",
    "Musica e voci",
    "Musik und Stimmen",
    // 73
    "Game data",
    "Datos del juego",
    "Données du jeu",
    "Dati del gioco",
    "Spieldaten",
    // 74
    "Exit",
    "Salir",
    "Quitter",
    "Esci",
    "Beenden",
    // 75
    "Default settings",
    "Ajustes predeterminados",
    "Réglages par défaut",
    "Impostazioni predefinite",
    "Standardeinstellungen",
    // 76
    "LIBRARY",
    "BIBLIOTECA",
    "BIBLIOTHÈQUE",
    "LIBRERIA",
    "BIBLIOTHEK",
    // 77
    "Ashmoor, 1924: a recluse is found hanged in his manor, and whoever enters it must face what still walks its halls.",
    "Ashmoor, 1924: un solitario aparece ahorcado en su mansión, y quien entre deberá enfrentarse a lo que aún recorre sus pasillos.",
    "Ashmoor, 1924 : un reclus est retrouvé pendu dans son manoir, et qui y entre doit affronter ce qui hante encore ses couloirs.",
    "Ashmoor, 1924: un eremita viene trovato impiccato nella sua villa, e chi vi entra deve affrontare ciò che ancora ne percorre i corridoi.",
    "Ashmoor, 1924: Ein Einsiedler wird erhängt in seinem Herrenhaus gefunden, und wer es betritt, muss sich dem stellen, was noch durch seine Flure geht.",
    // 78
    "Winter 1924: a girl is kidnapped on Christmas Eve, and the trail leads to an island ruled by a pirate's ghost.",
    "Invierno de 1924: una niña es secuestrada en Nochebuena, y el rastro lleva a una isla dominada por el fantasma de un pirata.",
    "Hiver 1924 : une fillette est enlevée la veille de Noël, et la piste mène à une île tenue par le fantôme d'un pirate.",
    "Inverno 1924: una bambina viene rapita la vigilia di Natale, e le tracce portano a un'isola dominata dal fantasma di un pirata.",
    "Winter 1924: Ein Mädchen wird an Heiligabend entführt, und die Spur führt auf eine Insel, die der Geist eines Piraten beherrscht.",
    // 79
    "The desert, 1925: a friend vanishes in a ghost town, and an ancient curse wakes under the sand.",
    "El desierto, 1925: un amigo desaparece en un pueblo fantasma, y una antigua maldición despierta bajo la arena.",
    "Le désert, 1925 : un ami disparaît dans une ville fantôme, et une malédiction ancienne s'éveille sous le sable.",
    "Il deserto, 1925: un amico scompare in una città fantasma, e un'antica maledizione si risveglia sotto la sabbia.",
    "Die Wüste, 1925: Ein Freund verschwindet in einer Geisterstadt, und ein uralter Fluch erwacht unter dem Sand.",
    // 80
    "Christmas bonus game",
    "Juego extra de Navidad",
    "Jeu bonus de Noël",
    "Gioco bonus di Natale",
    "Weihnachts-Bonusspiel",
    // 81
    "No folder yet",
    "Aún no hay carpeta",
    "Pas encore de dossier",
    "Nessuna cartella ancora",
    "Noch kein Ordner",
    // 82
    "Music, voices, narrator",
    "Música, voces, narrador",
    "Musique, voix, narrateur",
    "Musica, voci, narratore",
    "Musik, Stimmen, Erzähler",
    // 83
    "All files OK",
    "Todos los archivos correctos",
    "Tous les fichiers sont corrects",
    "Tutti i file a posto",
    "Alle Dateien in Ordnung",
    // 84
    "GOG / Steam",
    "GOG / Steam",
    "GOG / Steam",
    "GOG / Steam",
    "GOG / Steam",
    // 85
    "CD image",
    "Imagen de CD",
    "Image CD",
    "Immagine CD",
    "CD-Abbild",
    // 86
    "Copy of the game",
    "Copia del juego",
    "Copie du jeu",
    "Copia del gioco",
    "Kopie des Spiels",
    // 87
    "Restore defaults",
    "Restaurar valores",
    "Rétablir les valeurs",
    "Ripristina predefiniti",
    "Standard wiederherstellen",
    // 88
    "No folder found at this path.",
    "No se encontró ninguna carpeta en esta ruta.",
    "Aucun dossier trouvé à cet emplacement.",
    "Nessuna cartella trovata in questo percorso.",
    "Unter diesem Pfad wurde kein Ordner gefunden.",
};

// Native names of the interface languages, in the same order as the table's columns, so a column
// index also picks its name here. For example, column 2 is French in the table and "Français"
// here. A language list built from this array therefore yields indexes that can be used directly
// as uiLanguageIndex.
const char* const uiLanguageNames[5] = {"English", "Español", "Français", "Italiano", "Deutsch"};

// Three groups of three entries, each group in game order: full titles at 0 to 2, short tags at 3
// to 5 and release years at 6 to 8. A game g's entry in group k is therefore at k * 3 + g. For
// example, the short tag of game 1 is at 1 * 3 + 1 = 4, which is "NCTV 2". Only three games have
// entries here, so Vethra has no title, tag or year in this array.
const char* const gameTitles[9] = {
    "Noctavel", "Noctavel 2", "Noctavel 3",
    "NCTV", "NCTV 2", "NCTV 3",
    "1992", "1993", "1994",
};

// Maps game indexes 0, 1 and 2 to the table rows that hold each game's one-line story, and the
// result is meant to be passed to launcherText. Row 80, the Christmas bonus line, is not in this
// map, so only the three numbered games get a blurb through it. If rows are inserted before 77,
// these numbers must be shifted along with the row comments in the table.
const int32_t gameBlurbRows[3] = {77, 78, 79};

// Returns a pointer into the static table, so the string lives as long as the program and the
// caller must not free or change it. The result stays valid even if the interface language changes
// afterwards; it just keeps pointing at the old language's cell.
const char* launcherText(int32_t row)
{
    // A negative row or one past the table's row count gives an empty string instead of reading
    // outside the array, so a bad row shows up as blank text rather than a crash. Printf callers
    // that get this empty format simply produce nothing.
    if (row < 0 || row >= kLauncherTextRows) return "";
    // Any uiLanguageIndex outside 0 to the column count, including -1, falls back to column 0, the
    // English one. For example, a stored value of 7 would show English text, not an error.
    const int32_t column = uiLanguageIndex >= 0 && uiLanguageIndex < kLauncherTextLanguages ? uiLanguageIndex : 0;
    // Row-major lookup: row times the column count, plus the column. For example, row 2 in column
    // 2 gives 2 * 5 + 2 = 12, the entry "JOUER À NOCTAVEL". This only lands on the right row if
    // every row in the table has exactly five entries. A row with one string too many or too few
    // shifts every row after it into the wrong language.
    return launcherTexts[row * kLauncherTextLanguages + column];
}
