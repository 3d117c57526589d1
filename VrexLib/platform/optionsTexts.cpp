/*
 * Holds the options windows' texts as one flat table, one row per phrase and one column per UI
 * language, in the order English, Spanish, French, Italian, German. Each row's number is its index
 * in the table divided by the column count. The comments every fifth row give those numbers.
 * `uiLanguageIndexOf` turns a language file name into a column. `optionText` looks up a row and
 * column with both checked, and `formatOptionText` fills a phrase's `%s`. Lookups never fail: a
 * bad row gives an empty text and a bad language gives English.
 */
#include "platform/optionsTexts.h"

#include <cstring>

// Columns: English, Spanish, French, Italian, German. Only Latin-1 letters,
// which the menu fonts carry.
const char* const optionTexts[kOptionTextRows * kOptionLanguages] = {
    // 0
    "ADVANCED OPTIONS", "OPCIONES AVANZADAS", "OPTIONS AVANCÉES", "OPZIONI AVANZATE", "ERWEITERTE OPTIONEN",
    "FPS", "FPS", "IPS", "FPS", "FPS",
    "No limit", "Sin límite", "Sans limite", "Nessun limite", "Unbegrenzt",
    "Frames per second. The game speed does not change.",
    "Imágenes por segundo. La velocidad del juego no cambia.",
    "Images par seconde. La vitesse du jeu ne change pas.",
    "Fotogrammi al secondo. La velocità del gioco non cambia.",
    "Bilder pro Sekunde. Die Spielgeschwindigkeit ändert sich nicht.",
    "VSync", "VSync", "VSync", "VSync", "VSync",
    // 5
    "Avoids tearing.", "Evita el desgarro de la imagen.", "Évite le déchirement de l'image.",
    "Evita lo strappo dell'immagine.", "Verhindert Bildrisse.",
    "Aspect ratio", "Relación de aspecto", "Format d'image", "Proporzioni", "Seitenverhältnis",
    "4:3 is the shape it was drawn for. 16:10: square pixels, as in GOG/DOSBox. Stretched: fullscreen only.",
    "4:3 es la forma para la que se dibujó. 16:10: píxeles cuadrados, como en GOG/DOSBox. Estirada: solo a "
    "pantalla completa.",
    "4:3 est la forme pour laquelle il a été dessiné. 16:10 : pixels carrés, comme dans GOG/DOSBox. Étiré : en "
    "plein écran seulement.",
    "4:3 è la forma per cui è stato disegnato. 16:10: pixel quadrati, come in GOG/DOSBox. Allungato: solo a "
    "schermo intero.",
    "4:3 ist die Form, für die es gezeichnet wurde. 16:10: quadratische Pixel, wie bei GOG/DOSBox. Gestreckt: "
    "nur im Vollbild.",
    "4:3 (original)", "4:3 (original)", "4:3 (d'origine)", "4:3 (originale)", "4:3 (original)",
    "16:10", "16:10", "16:10", "16:10", "16:10",
    // 10
    "Stretched", "Estirada", "Étiré", "Allungato", "Gestreckt",
    "Fullscreen", "Pantalla completa", "Plein écran", "Schermo intero", "Vollbild",
    "Also Alt+Enter or F11.", "También Alt+Intro o F11.", "Aussi Alt+Entrée ou F11.", "Anche Alt+Invio o F11.",
    "Auch Alt+Eingabe oder F11.",
    "Resolution", "Resolución", "Résolution", "Risoluzione", "Auflösung",
    "Sharpness of the 3D models. Automatic uses your screen.",
    "Nitidez de los modelos 3D. Automática usa tu pantalla.",
    "Netteté des modèles 3D. Automatique utilise votre écran.",
    "Nitidezza dei modelli 3D. Automatica usa il tuo schermo.",
    "Schärfe der 3D-Modelle. Automatisch nutzt deinen Bildschirm.",
    // 15
    "Automatic", "Automática", "Automatique", "Automatica", "Automatisch",
    "original", "original", "d'origine", "originale", "original",
    "Integer scaling", "Escalado entero", "Mise à l'échelle entière", "Scala intera", "Ganzzahlige Skalierung",
    "Every pixel the same size, black borders around.",
    "Todos los píxeles del mismo tamaño, con bordes negros alrededor.",
    "Tous les pixels de la même taille, bordures noires autour.",
    "Tutti i pixel della stessa dimensione, bordi neri intorno.",
    "Alle Pixel gleich groß, schwarze Ränder rundherum.",
    "Off", "No", "Non", "No", "Aus",
    // 20
    "Automatic", "Automático", "Automatique", "Automatico", "Automatisch",
    "Size", "Tamaño", "Taille", "Dimensione", "Größe",
    "3D resolution", "Resolución 3D", "Résolution 3D", "Risoluzione 3D", "3D-Auflösung",
    "Sharpness of the 3D models; only those that keep every pixel equal.",
    "Nitidez de los modelos 3D; solo las que mantienen todos los píxeles iguales.",
    "Netteté des modèles 3D ; seulement celles qui gardent tous les pixels égaux.",
    "Nitidezza dei modelli 3D; solo quelle che mantengono tutti i pixel uguali.",
    "Schärfe der 3D-Modelle; nur solche, bei denen alle Pixel gleich bleiben.",
    "Custom backgrounds", "Fondos personalizados", "Décors personnalisés", "Sfondi personalizzati",
    "Eigene Hintergründe",
    // 25
    "Uses your own backgrounds and masks.", "Usa tus propios fondos y máscaras.",
    "Utilise vos propres décors et masques.", "Usa i tuoi sfondi e le tue maschere.",
    "Verwendet deine eigenen Hintergründe und Masken.",
    "Enhanced text", "Texto mejorado", "Texte amélioré", "Testo migliorato", "Verbesserter Text",
    "Smoother, more legible letters.", "Letras más suaves y legibles.", "Lettres plus lisses et plus lisibles.",
    "Lettere più morbide e leggibili.", "Glattere, besser lesbare Buchstaben.",
    "Export backgrounds", "Exportar fondos", "Exporter les décors", "Esporta sfondi", "Hintergründe exportieren",
    "Saves every background as a PNG, to edit or enlarge.",
    "Guarda cada fondo como PNG, para editarlo o ampliarlo.",
    "Enregistre chaque décor en PNG, pour le retoucher ou l'agrandir.",
    "Salva ogni sfondo come PNG, da modificare o ingrandire.",
    "Speichert jeden Hintergrund als PNG, zum Bearbeiten oder Vergrößern.",
    // 30
    "Exporting backgrounds...", "Exportando fondos...", "Exportation des décors...", "Esportazione sfondi...",
    "Hintergründe werden exportiert...",
    "Backgrounds exported", "Fondos exportados", "Décors exportés", "Sfondi esportati", "Hintergründe exportiert",
    "The backgrounds could not be exported (see kesto.log)",
    "No se pudieron exportar los fondos (ver kesto.log)",
    "Les décors n'ont pas pu être exportés (voir kesto.log)",
    "Non è stato possibile esportare gli sfondi (vedi kesto.log)",
    "Die Hintergründe konnten nicht exportiert werden (siehe kesto.log)",
    "Export masks", "Exportar máscaras", "Exporter les masques", "Esporta maschere", "Masken exportieren",
    "Saves every mask (the parts of the background that cover the characters) as a PNG.",
    "Guarda cada máscara (las partes del fondo que tapan a los personajes) como PNG.",
    "Enregistre chaque masque (les parties du décor qui cachent les personnages) en PNG.",
    "Salva ogni maschera (le parti dello sfondo che coprono i personaggi) come PNG.",
    "Speichert jede Maske (die Teile des Hintergrunds, die die Figuren verdecken) als PNG.",
    // 35
    "masks exported", "máscaras exportadas", "masques exportés", "maschere esportate", "Masken exportiert",
    "Export sequences", "Exportar secuencias", "Exporter les séquences", "Esporta sequenze",
    "Sequenzen exportieren",
    "Saves every frame of the animated scenes as a PNG, to remake them.",
    "Guarda cada imagen de las escenas animadas como PNG, para rehacerlas.",
    "Enregistre chaque image des scènes animées en PNG, pour les refaire.",
    "Salva ogni fotogramma delle scene animate come PNG, per rifarle.",
    "Speichert jedes Bild der Zwischensequenzen als PNG, um sie neu zu gestalten.",
    "frames exported", "imágenes exportadas", "images exportées", "fotogrammi esportati", "Bilder exportiert",
    "Effects", "Efectos", "Effets", "Effetti", "Effekte",
    // 40
    "Film Grain", "Grano de película", "Grain de film", "Grana pellicola", "Filmkorn",
    "Fine moving noise over the image, like an old film.",
    "Ruido fino y en movimiento sobre la imagen, como en una película antigua.",
    "Un bruit fin et mouvant sur l'image, comme un vieux film.",
    "Un rumore fine e in movimento sull'immagine, come una vecchia pellicola.",
    "Feines, bewegtes Rauschen über dem Bild, wie bei einem alten Film.",
    "Scanlines", "Líneas de barrido", "Lignes de balayage", "Linee di scansione", "Scanlines",
    "Thin dark lines over the image, like an old CRT screen.",
    "Finas líneas oscuras sobre la imagen, como en una pantalla CRT antigua.",
    "Fines lignes sombres sur l'image, comme un vieil écran cathodique.",
    "Sottili linee scure sull'immagine, come un vecchio schermo CRT.",
    "Dünne dunkle Linien über dem Bild, wie bei einem alten Röhrenbildschirm.",
    "Intensity", "Intensidad", "Intensité", "Intensità", "Stärke",
    // 45
    "How dark the scanlines are, from 1 (soft) to 4 (strong).",
    "Lo oscuras que son las líneas, de 1 (suave) a 4 (fuerte).",
    "L'obscurité des lignes, de 1 (douce) à 4 (forte).",
    "Quanto sono scure le linee, da 1 (leggero) a 4 (forte).",
    "Wie dunkel die Linien sind, von 1 (sanft) bis 4 (stark).",
    "Bloom", "Resplandor", "Halo lumineux", "Bagliore", "Bloom",
    "Bright areas glow with a soft halo.", "Las zonas claras brillan con un halo suave.",
    "Les zones claires brillent d'un halo doux.", "Le zone chiare brillano con un alone morbido.",
    "Helle Bereiche leuchten mit einem weichen Schein.",
    "Ambient Occlusion (SSAO)", "Oclusión ambiental (SSAO)", "Occlusion ambiante (SSAO)",
    "Occlusione ambientale (SSAO)", "Umgebungsverdeckung (SSAO)",
    "Shades the folds and corners of the 3D characters and objects.",
    "Sombrea los pliegues y rincones de los personajes y objetos 3D.",
    "Ombre les plis et les recoins des personnages et objets 3D.",
    "Ombreggia le pieghe e gli angoli dei personaggi e degli oggetti 3D.",
    "Schattiert Falten und Ecken der 3D-Figuren und -Gegenstände.",
    // 50
    "Antialiasing", "Antialiasing", "Anticrénelage", "Antialiasing", "Kantenglättung",
    "Smooths the edges of the 3D models.", "Suaviza los bordes de los modelos 3D.",
    "Adoucit les bords des modèles 3D.", "Ammorbidisce i bordi dei modelli 3D.",
    "Glättet die Kanten der 3D-Modelle.",
    "Off", "No", "Non", "No", "Aus",
    "Graphics engine", "Motor gráfico", "Moteur graphique", "Motore grafico", "Grafik-Engine",
    "How the game draws: change it if the picture looks wrong.",
    "Cómo dibuja el juego: cámbialo si la imagen se ve mal.",
    "Comment le jeu dessine : changez-le si l'image est incorrecte.",
    "Come disegna il gioco: cambialo se l'immagine appare sbagliata.",
    "Wie das Spiel zeichnet: ändere es, wenn das Bild falsch aussieht.",
    // 55
    "Applied when the game starts again.", "Se aplica cuando el juego vuelva a empezar.",
    "Appliqué au prochain démarrage du jeu.", "Applicato al prossimo avvio del gioco.",
    "Wird beim nächsten Spielstart übernommen.",
    "Animation Smoothing", "Suavizado de animación", "Lissage des animations", "Animazioni fluide",
    "Animationsglättung",
    "Smoother animations.", "Animaciones más suaves.", "Des animations plus fluides.", "Animazioni più fluide.",
    "Flüssigere Animationen.",
    "CLOSE", "CERRAR", "FERMER", "CHIUDI", "SCHLIESSEN",
    "CONTROLS", "CONTROLES", "COMMANDES", "COMANDI", "STEUERUNG",
    // 60
    "Click an entry to remove it.", "Haz clic en una entrada para quitarla.",
    "Cliquez sur une entrée pour la retirer.", "Fai clic su una voce per rimuoverla.",
    "Klicke auf einen Eintrag, um ihn zu entfernen.",
    "Press a key for: %s  (Esc: cancel)", "Pulsa una tecla para: %s  (Esc: cancelar)",
    "Appuyez sur une touche pour : %s  (Échap : annuler)", "Premi un tasto per: %s  (Esc: annulla)",
    "Drücke eine Taste für: %s  (Esc: abbrechen)",
    "Press a button, trigger or stick of the controller for: %s  (Esc: cancel)",
    "Pulsa un botón, gatillo o palanca del mando para: %s  (Esc: cancelar)",
    "Appuyez sur un bouton, une gâchette ou un stick de la manette pour : %s  (Échap : annuler)",
    "Premi un pulsante, un grilletto o una levetta del controller per: %s  (Esc: annulla)",
    "Drücke eine Taste, einen Trigger oder einen Stick des Controllers für: %s  (Esc: abbrechen)",
    "KEYBOARD", "TECLADO", "CLAVIER", "TASTIERA", "TASTATUR",
    "CONTROLLER", "MANDO", "MANETTE", "CONTROLLER", "CONTROLLER",
    // 65
    "+ Add", "+ Añadir", "+ Ajouter", "+ Aggiungi", "+ Hinzufügen",
    "Remove", "Quitar", "Retirer", "Rimuovi", "Entfernen",
    "RESTORE DEFAULT CONTROLS", "RESTABLECER CONTROLES", "COMMANDES PAR DÉFAUT", "RIPRISTINA COMANDI",
    "STANDARDSTEUERUNG",
    "Modern left stick", "Palanca izquierda moderna", "Stick gauche moderne", "Levetta sinistra moderna",
    "Moderner linker Stick",
    "The character walks where you push the stick, seen from the camera. The d-pad and the keys stay tank controls.",
    "El personaje camina hacia donde empujas la palanca, visto desde la cámara. La cruceta y las teclas siguen "
    "con control tanque.",
    "Le personnage marche là où vous poussez le stick, vu depuis la caméra. La croix et les touches restent en "
    "contrôle tank.",
    "Il personaggio cammina dove spingi la levetta, vista dalla telecamera. La croce e i tasti restano a "
    "controllo tank.",
    "Die Figur läuft dorthin, wohin du den Stick drückst, von der Kamera aus gesehen. Steuerkreuz und Tasten "
    "bleiben Panzersteuerung.",
    // 70
    "Controller vibration", "Vibración del mando", "Vibration de la manette", "Vibrazione del controller",
    "Controller-Vibration",
    "The controller vibrates a little when you are hit or shoot, and more when you die.",
    "El mando vibra un poco cuando te golpean o disparas, y más cuando mueres.",
    "La manette vibre un peu quand vous êtes touché ou tirez, et davantage quand vous mourez.",
    "Il controller vibra un po' quando vieni colpito o spari, e di più quando muori.",
    "Der Controller vibriert leicht, wenn du getroffen wirst oder schießt, und stärker, wenn du stirbst.",
    "Forward", "Adelante", "Avancer", "Avanti", "Vorwärts",
    "Back", "Atrás", "Reculer", "Indietro", "Rückwärts",
    "Turn left", "Girar a la izquierda", "Tourner à gauche", "Gira a sinistra", "Links drehen",
    // 75
    "Turn right", "Girar a la derecha", "Tourner à droite", "Gira a destra", "Rechts drehen",
    "Action", "Acción", "Action", "Azione", "Aktion",
    "Confirm / inventory", "Confirmar / inventario", "Valider / inventaire", "Conferma / inventario",
    "Bestätigen / Inventar",
    "Cancel / pause", "Cancelar / pausa", "Annuler / pause", "Annulla / pausa", "Abbrechen / Pause",
    "Run", "Correr", "Courir", "Correre", "Rennen",
    // 80
    "Map (NCTV 3)", "Mapa (NCTV 3)", "Carte (NCTV 3)", "Mappa (NCTV 3)", "Karte (NCTV 3)",
    "Options window", "Ventana de opciones", "Fenêtre des options", "Finestra delle opzioni", "Optionsfenster",
    "AUDIO", "AUDIO", "AUDIO", "AUDIO", "AUDIO",
    "Music", "Música", "Musique", "Musica", "Musik",
    "CD or AdLib music.", "Música de CD o AdLib.", "Musique CD ou AdLib.", "Musica CD o AdLib.",
    "CD- oder AdLib-Musik.",
    // 85
    "Voices and effects", "Voces y efectos", "Voix et effets", "Voci ed effetti", "Stimmen und Effekte",
    "Narrator and sound effects.", "Narrador y efectos de sonido.", "Narrateur et effets sonores.",
    "Narratore ed effetti sonori.", "Erzähler und Soundeffekte.",
    "Narrator", "Narrador", "Narrateur", "Narratore", "Erzähler",
    "Voice that reads the books. Others: folders in UserData\\NCTV1\\Voices (see the README).",
    "Voz que lee los libros. Otras: carpetas en UserData\\NCTV1\\Voices (ver el README).",
    "Voix qui lit les livres. Autres : dossiers dans UserData\\NCTV1\\Voices (voir le README).",
    "Voce che legge i libri. Altre: cartelle in UserData\\NCTV1\\Voices (vedi il README).",
    "Stimme, die die Bücher vorliest. Weitere: Ordner in UserData\\NCTV1\\Voices (siehe README).",
    "English", "Inglés", "Anglais", "Inglese", "Englisch",
    // 90
    "French", "Francés", "Français", "Francese", "Französisch",
    "Spanish", "Español", "Espagnol", "Spagnolo", "Spanisch",
    "Italian", "Italiano", "Italien", "Italiano", "Italienisch",
    "German", "Alemán", "Allemand", "Tedesco", "Deutsch",
    "Music type", "Tipo de música", "Type de musique", "Tipo di musica", "Musikart",
    // 95
    "CD: recorded music. AdLib: the synthesized one of 1992; some places are silent, as on floppy disks.",
    "CD: música grabada. AdLib: la sintetizada de 1992; algunos lugares no tienen música, como en los disquetes.",
    "CD : musique enregistrée. AdLib : celle synthétisée de 1992 ; certains lieux sont silencieux, comme sur "
    "disquettes.",
    "CD: musica registrata. AdLib: quella sintetizzata del 1992; alcuni luoghi sono silenziosi, come sui floppy.",
    "CD: aufgenommene Musik. AdLib: die synthetische von 1992; manche Orte sind still, wie auf Disketten.",
    "CD", "CD", "CD", "CD", "CD",
    "AdLib", "AdLib", "AdLib", "AdLib", "AdLib",
    "CHEATS", "TRUCOS", "TRICHES", "TRUCCHI", "CHEATS",
    "Enable cheats", "Activar trucos", "Activer les triches", "Attiva i trucchi", "Cheats einschalten",
    // 100
    "Turns every cheat on or off.", "Activa o desactiva todos los trucos.", "Active ou désactive toutes les triches.",
    "Attiva o disattiva tutti i trucchi.", "Schaltet alle Cheats ein oder aus.",
    "Infinite life", "Vida infinita", "Vie infinie", "Vita infinita", "Unendliches Leben",
    "Damage never kills you; the game's traps still do.", "El daño nunca te mata; las trampas del juego, sí.",
    "Les dégâts ne vous tuent jamais ; les pièges du jeu, si.", "I danni non ti uccidono mai; le trappole sì.",
    "Schaden tötet dich nie; die Fallen des Spiels schon.",
    "Keyboard", "Teclado", "Clavier", "Tastiera", "Tastatur",
    "Controller", "Mando", "Manette", "Controller", "Controller",
    // 105
    "Click a button (or its text) to change what it does.", "Haz clic en un botón (o su texto) para cambiar lo que hace.",
    "Cliquez sur un bouton (ou son texte) pour changer ce qu'il fait.",
    "Fai clic su un pulsante (o sul suo testo) per cambiare ciò che fa.",
    "Klicke auf eine Taste (oder ihren Text), um zu ändern, was sie tut.",
    "Not used", "Sin usar", "Inutilisé", "Non usato", "Nicht belegt",
    "Move", "Mover", "Déplacer", "Muovi", "Bewegen",
    "Action: use, fight, take", "Acción: usar, luchar, coger", "Action : utiliser, combattre, prendre",
    "Azione: usa, combatti, prendi", "Aktion: benutzen, kämpfen, nehmen",
    "Inventory · accept", "Inventario · aceptar", "Inventaire · valider", "Inventario · accetta",
    "Inventar · bestätigen",
    // 110
    "Back · pause menu", "Atrás · menú de pausa", "Retour · menu pause", "Indietro · menu di pausa",
    "Zurück · Pausemenü",
    "Options (F1)", "Opciones (F1)", "Options (F1)", "Opzioni (F1)", "Optionen (F1)",
    "Left stick", "Palanca izquierda", "Stick gauche", "Levetta sinistra", "Linker Stick",
    "Left stick (press)", "Palanca izquierda (pulsar)", "Stick gauche (appui)", "Levetta sinistra (premi)",
    "Linker Stick (drücken)",
    "Right stick", "Palanca derecha", "Stick droit", "Levetta destra", "Rechter Stick",
    // 115
    "Right stick (press)", "Palanca derecha (pulsar)", "Stick droit (appui)", "Levetta destra (premi)",
    "Rechter Stick (drücken)",
    "D-pad", "Cruceta", "Croix directionnelle", "Croce direzionale", "Steuerkreuz",
    "View", "Vista", "Affichage", "Visualizza", "Ansicht",
    "Menu", "Menú", "Menu", "Menu", "Menü",
    "Cross", "Cruz", "Croix", "Croce", "Kreuz",
    // 120
    "Circle", "Círculo", "Rond", "Cerchio", "Kreis",
    "Square", "Cuadrado", "Carré", "Quadrato", "Quadrat",
    "Triangle", "Triángulo", "Triangle", "Triangolo", "Dreieck",
};

// Maps a language file name to a table column: 1 Spanish, 2 French, 3 Italian, 4 German. Null and
// every other name give 0, the English column.
int32_t uiLanguageIndexOf(const char* languageFile)
{
    // The array order follows the table's columns after English, so position i maps to column i +
    // 1.
    static const char* const names[] = {"ESPAGNOL", "FRANCAIS", "ITALIANO", "DEUTSCH"};
    // A null name means English, and `strcmp` is never called with null.
    if (!languageFile) return 0;
    // The match is exact and case-sensitive. For example, "DEUTSCH" gives 4, but "Deutsch" or
    // "DEUTSCH " fall through to English.
    for (int32_t i = 0; i < 4; ++i)
        if (strcmp(languageFile, names[i]) == 0) return i + 1;
    return 0;
}

// Returns a pointer into the static table, so it stays valid for the whole run and must not be
// freed. The slot is row x kOptionLanguages + language.
const char* optionText(int32_t row, int32_t language)
{
    // An out-of-range row, including a negative one, gives an empty literal, so callers can print
    // the result without checking it.
    if (row < 0 || row >= kOptionTextRows) return "";
    // An unknown language falls back to English instead of failing, so a row that exists always
    // yields a text.
    if (language < 0 || language >= kOptionLanguages) language = 0;
    // For example, with the table's five columns, row 2 in Italian is slot 2 x 5 + 3 = 13, which
    // holds "Nessun limite".
    return optionTexts[row * kOptionLanguages + language];
}

// Returns a new string with the caller's text put in place of the phrase's placeholder. Rows
// without one come back as they are, and a bad row gives an empty string.
std::string formatOptionText(int32_t row, int32_t language, const char* arg)
{
    // Copied out first so the replacement never touches the shared table.
    std::string out = optionText(row, language);
    // Only the first `%s` is looked for. Rows 61 and 62 carry exactly one, and every other row
    // comes back unchanged.
    const size_t at = out.find("%s");
    // Replaces the two placeholder characters; a null arg counts as empty. For example, row 61 in
    // English with "Run" gives "Press a key for: Run  (Esc: cancel)". A `%s` inside arg itself is
    // not expanded again, because the search has already been done.
    if (at != std::string::npos) out.replace(at, 2, arg ? arg : "");
    return out;
}
