<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="fr_FR">
<context>
    <name>AppBar</name>
    <message>
        <source>Retour</source>
        <translation>Back</translation>
    </message>
</context>
<context>
    <name>AppRoot</name>
    <message>
        <source>❌ Lecture de l&apos;entreprise impossible : </source>
        <translation>❌ The company could not be read: </translation>
    </message>
    <message>
        <source>❌ Lecture de la boutique sélectionnée impossible : </source>
        <translation>❌ The selected shop could not be read: </translation>
    </message>
    <message>
        <source>Préférences illisibles</source>
        <translation>Unreadable preferences</translation>
    </message>
    <message>
        <source>Le fichier des préférences était vide</source>
        <translation>The preferences file was empty</translation>
    </message>
    <message>
        <source>Le fichier des préférences était illisible</source>
        <translation>The preferences file was unreadable</translation>
    </message>
    <message>
        <source>%1 : Boutiquier a repris votre liste de boutiques de sa copie de secours du %2. Ce qui a été changé depuis (une boutique ajoutée, renommée) est à refaire.</source>
        <translation>%1: Boutiquier took your list of shops back from its spare copy of %2. What was changed since (a shop added, renamed) is to be done again.</translation>
    </message>
    <message>
        <source>%1 : Boutiquier a démarré sans votre liste de boutiques.</source>
        <translation>%1: Boutiquier started without your list of shops.</translation>
    </message>
    <message>
        <source>Une copie du fichier a été conservée :
%1

Les fichiers des boutiques n&apos;ont pas été touchés.</source>
        <translation>A copy of the file was kept:
%1

The shops&apos; files were not touched.</translation>
    </message>
    <message>
        <source>Pour retrouver la liste, fermez Boutiquier, réparez cette copie (ou demandez de l&apos;aide) et remettez-la à la place de :
%1</source>
        <translation>To get the list back, close Boutiquier, repair this copy (or ask for help) and put it back in place of:
%1</translation>
    </message>
    <message>
        <source>Préférences vides</source>
        <translation>Empty preferences</translation>
    </message>
    <message>
        <source>❌ Lecture des réglages de l&apos;historique impossible : </source>
        <translation>❌ The history&apos;s settings could not be read: </translation>
    </message>
</context>
<context>
    <name>Application</name>
    <message>
        <source>Boutiquier n’a pas pu démarrer.

</source>
        <translation>Boutiquier could not start.

</translation>
    </message>
    <message>
        <source>

Vos fichiers n’ont pas été modifiés.</source>
        <translation>

Your files were not changed.</translation>
    </message>
</context>
<context>
    <name>ArticleListView</name>
    <message>
        <source>❌ Échec de l&apos;annulation : </source>
        <translation>❌ The undo failed: </translation>
    </message>
    <message>
        <source>Chargement…</source>
        <translation>Loading…</translation>
    </message>
    <message>
        <source>Rechercher par libellé</source>
        <translation>Search by label</translation>
    </message>
    <message>
        <source>Rechercher par date</source>
        <translation>Search by date</translation>
    </message>
    <message>
        <source>Effacer la date</source>
        <translation>Clear the date</translation>
    </message>
    <message>
        <source>Articles</source>
        <translation>Articles</translation>
    </message>
    <message>
        <source>Aucune ligne ne correspond à la recherche.</source>
        <translation>No line matches the search.</translation>
    </message>
    <message>
        <source>Aucun article en stock critique.</source>
        <translation>No article is at a critical stock.</translation>
    </message>
    <message>
        <source>Aucun article pour l’instant : tapez un libellé à droite.</source>
        <translation>No article yet: type a label on the right.</translation>
    </message>
    <message>
        <source>Aucun achat pour l’instant : tapez un libellé à droite.</source>
        <translation>No purchase yet: type a label on the right.</translation>
    </message>
    <message>
        <source>Aucune vente pour l’instant : tapez un libellé à droite.</source>
        <translation>No sale yet: type a label on the right.</translation>
    </message>
    <message>
        <source>Aucun article pour l’instant : ajoutez-en dans « Inventaires ».</source>
        <translation>No article yet: add some in “Stock entries”.</translation>
    </message>
    <message>
        <source>Réessayer</source>
        <translation>Try again</translation>
    </message>
    <message>
        <source>Valeur Total </source>
        <translation>Total value </translation>
    </message>
    <message>
        <source>⚠️ %1 ligne(s) illisible(s) dans la base n&apos;ont pas pu être affichées.</source>
        <translation>⚠️ %1 unreadable line(s) in the database could not be shown.</translation>
    </message>
    <message>
        <source>Impossible de charger les lignes.
</source>
        <translation>The lines could not be loaded.
</translation>
    </message>
    <message>
        <source>❌ Échec du chargement : </source>
        <translation>❌ Loading failed: </translation>
    </message>
    <message>
        <source>Rechercher à partir du…</source>
        <translation>Search from…</translation>
    </message>
    <message>
        <source>… jusqu’au (Annuler : ce seul jour)</source>
        <translation>… until (Cancel: this day only)</translation>
    </message>
    <message>
        <source>Voulez-vous vraiment supprimer cet article : </source>
        <translation>Do you really want to delete this article: </translation>
    </message>
    <message>
        <source>❌ Échec de la suppression : </source>
        <translation>❌ The delete failed: </translation>
    </message>
    <message>
        <source>Ligne supprimée : </source>
        <translation>Line deleted: </translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>vente de %1 du %2</source>
        <translation>sale of %1 on %2</translation>
    </message>
    <message>
        <source>achat de %1 du %2</source>
        <translation>purchase of %1 on %2</translation>
    </message>
    <message>
        <source>inventaire de %1 du %2</source>
        <translation>inventory of %1 on %2</translation>
    </message>
    <message>
        <source>Modifier</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Supprimer</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Historique de la ligne</source>
        <translation>History of the line</translation>
    </message>
    <message>
        <source>Totaux en cours de calcul…</source>
        <translation>Totals being counted…</translation>
    </message>
</context>
<context>
    <name>ArticleQueries</name>
    <message>
        <source>%1 (« %2 »)</source>
        <translation>%1 (“%2”)</translation>
    </message>
    <message>
        <source>Ce nom existe déjà</source>
        <translation>This name already exists</translation>
    </message>
</context>
<context>
    <name>ArticleTableModel</name>
    <message>
        <source> (%1 %2 hors limites non %3)</source>
        <translation> (%1 %2 out of range not %3)</translation>
    </message>
    <message>
        <source>comptées</source>
        <translation>counted</translation>
    </message>
    <message>
        <source>comptée</source>
        <translation>counted</translation>
    </message>
    <message>
        <source>%1 %2 · Total %3</source>
        <translation>%1 %2 · Total %3</translation>
    </message>
    <message>
        <source>Modifier, Supprimer</source>
        <translation>Edit, Delete</translation>
    </message>
    <message>
        <source>lignes</source>
        <translation>lines</translation>
    </message>
    <message>
        <source>ligne</source>
        <translation>line</translation>
    </message>
    <message>
        <source>En attente du serveur</source>
        <translation>Waiting for the server</translation>
    </message>
    <message>
        <source> · dont %1 %2</source>
        <translation> · of which %1 %2</translation>
    </message>
    <message>
        <source>transferts</source>
        <translation>transfers</translation>
    </message>
    <message>
        <source>transfert</source>
        <translation>transfer</translation>
    </message>
    <message>
        <source>En cours de calcul</source>
        <translation>Being counted</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>(aucun)</source>
        <translation>(none)</translation>
    </message>
    <message>
        <source>Affiche cette aide et quitte.</source>
        <translation>Shows this help and quits.</translation>
    </message>
    <message>
        <source>Affiche la version et quitte.</source>
        <translation>Shows the version and quits.</translation>
    </message>
    <message>
        <source>boutiquier : option inconnue : %1
Voir « boutiquier --help ».</source>
        <translation>boutiquier: unknown option: %1
See “boutiquier --help”.</translation>
    </message>
    <message>
        <source>boutiquier : argument inattendu : %1
Voir « boutiquier --help ».</source>
        <translation>boutiquier: unexpected argument: %1
See “boutiquier --help”.</translation>
    </message>
    <message>
        <source>Prépare un serveur PostgreSQL pour les caisses et quitte.</source>
        <translation>Prepares a PostgreSQL server for the tills and quits.</translation>
    </message>
    <message>
        <source>boutiquier : il manque la chaîne de connexion après --preparer-serveur
Voir « boutiquier --help ».</source>
        <translation>boutiquier: the connection string is missing after --preparer-serveur
See “boutiquier --help”.</translation>
    </message>
    <message>
        <source>Avec --preparer-serveur : le compte de connexion du propriétaire des boutiques, fait s’il manque (%1 sans cette option).</source>
        <translation>With --preparer-serveur: the login account of the shops&apos; owner, made if it is missing (%1 without this option).</translation>
    </message>
    <message>
        <source>boutiquier : il manque le nom du compte après --compte-proprietaire
Voir « boutiquier --help ».</source>
        <translation>boutiquier: the account name is missing after --compte-proprietaire
See “boutiquier --help”.</translation>
    </message>
    <message>
        <source>boutiquier : --compte-proprietaire ne sert qu’avec --preparer-serveur
Voir « boutiquier --help ».</source>
        <translation>boutiquier: --compte-proprietaire only works with --preparer-serveur
See “boutiquier --help”.</translation>
    </message>
</context>
<context>
    <name>CompanyScreen</name>
    <message>
        <source>Toute l&apos;entreprise</source>
        <translation>The whole company</translation>
    </message>
    <message>
        <source>Exporter</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Exporter le tableau affiché : tableur, PDF (Alt+E) ou impression (Ctrl+P)</source>
        <translation>Export the table shown: spreadsheet, PDF (Alt+E) or print (Ctrl+P)</translation>
    </message>
    <message>
        <source>Rechercher par libellé</source>
        <translation>Search by label</translation>
    </message>
    <message>
        <source>⚠️ %1 : illisible — %2</source>
        <translation>⚠️ %1: unreadable — %2</translation>
    </message>
    <message>
        <source>⚠️ %1 : %2</source>
        <translation>⚠️ %1: %2</translation>
    </message>
    <message>
        <source>⚠️ %1 : %2 ligne(s) illisible(s) laissée(s) de côté</source>
        <translation>⚠️ %1: %2 unreadable line(s) left out</translation>
    </message>
    <message>
        <source>Chargement… %1 / %2 boutiques</source>
        <translation>Loading… %1 / %2 shops</translation>
    </message>
    <message>
        <source>Choisissez la case d&apos;une boutique pour l&apos;ouvrir sur cet article</source>
        <translation>Choose a shop&apos;s cell to open it on this article</translation>
    </message>
    <message>
        <source>❌ Impossible d&apos;ouvrir la boutique : </source>
        <translation>❌ The shop could not be opened: </translation>
    </message>
    <message>
        <source>Entreprise</source>
        <translation>Company</translation>
    </message>
    <message>
        <source>dossier des téléchargements introuvable</source>
        <translation>downloads folder not found</translation>
    </message>
    <message>
        <source>Transférer</source>
        <translation>Transfer</translation>
    </message>
    <message>
        <source>Faire passer du stock de l&apos;article choisi d&apos;une boutique à une autre (Alt+T)</source>
        <translation>Move stock of the chosen item from one shop to another (Alt+T)</translation>
    </message>
</context>
<context>
    <name>CompanyStock</name>
    <message>
        <source>fichier introuvable : %1</source>
        <translation>file not found: %1</translation>
    </message>
    <message>
        <source>hors ligne : copie de ce poste</source>
        <translation>offline: this till&apos;s copy</translation>
    </message>
</context>
<context>
    <name>CompanyTableModel</name>
    <message>
        <source>Au minimum ou en dessous dans : %1</source>
        <translation>At or below the minimum in: %1</translation>
    </message>
    <message>
        <source>Aucune ligne de cet article dans %1</source>
        <translation>No line of this article in %1</translation>
    </message>
    <message>
        <source>%1 · minimum %2 · prix %3 — Entrée pour ouvrir la boutique sur cet article</source>
        <translation>%1 · minimum %2 · price %3 — Enter to open the shop on this article</translation>
    </message>
    <message>
        <source>Libellé</source>
        <translation>Label</translation>
    </message>
    <message>
        <source>Total</source>
        <translation>Total</translation>
    </message>
    <message>
        <source>Valeur</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>%1 %2 · Valeur %3</source>
        <translation>%1 %2 · Value %3</translation>
    </message>
    <message>
        <source>articles</source>
        <translation>articles</translation>
    </message>
    <message>
        <source>article</source>
        <translation>article</translation>
    </message>
</context>
<context>
    <name>Connection</name>
    <message>
        <source>La base de la boutique est verrouillée par un autre programme depuis plus de %1 s. Fermez-le puis réessayez.</source>
        <translation>The shop&apos;s database has been locked by another program for more than %1 s. Close it, then try again.</translation>
    </message>
    <message>
        <source>Espace disque insuffisant.</source>
        <translation>Not enough disk space.</translation>
    </message>
    <message>
        <source>Le fichier de la base ne peut pas être ouvert en écriture.</source>
        <translation>The database file cannot be opened for writing.</translation>
    </message>
    <message>
        <source>Le fichier de la base est endommagé.</source>
        <translation>The database file is damaged.</translation>
    </message>
    <message>
        <source>Erreur de lecture ou d&apos;écriture sur le disque.</source>
        <translation>Disk read or write error.</translation>
    </message>
    <message>
        <source>la base de la boutique a été fermée pendant l&apos;opération (restauration ou déplacement de la boutique) : réessayez</source>
        <translation>the shop&apos;s database was closed during the operation (the shop was restored or moved): try again</translation>
    </message>
</context>
<context>
    <name>ConnectionFactory</name>
    <message>
        <source>chemin de fichier relatif refusé : « %1 »</source>
        <translation>relative file path refused: “%1”</translation>
    </message>
</context>
<context>
    <name>ConsolePassword</name>
    <message>
        <source>aucun mot de passe donné pour le compte « %1 »</source>
        <translation>no password given for the account “%1”</translation>
    </message>
    <message>
        <source>Mot de passe du compte « %1 » : </source>
        <translation>Password for the account “%1”: </translation>
    </message>
    <message>
        <source>Le mot de passe ne peut pas être vide.
</source>
        <translation>The password cannot be empty.
</translation>
    </message>
    <message>
        <source>Confirmez le mot de passe : </source>
        <translation>Confirm the password: </translation>
    </message>
    <message>
        <source>Les deux mots de passe diffèrent.
</source>
        <translation>The two passwords differ.
</translation>
    </message>
</context>
<context>
    <name>CriticalStockScreen</name>
    <message>
        <source>Stocks critiques</source>
        <translation>Critical stock</translation>
    </message>
    <message>
        <source>Exporter</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Stock Critique</source>
        <translation>Critical Stock</translation>
    </message>
</context>
<context>
    <name>CsvImport</name>
    <message>
        <source>Colonne %1</source>
        <translation>Column %1</translation>
    </message>
    <message>
        <source>Libellé requis</source>
        <translation>Label required</translation>
    </message>
    <message>
        <source>Nombre invalide</source>
        <translation>Invalid number</translation>
    </message>
    <message>
        <source>Date invalide (jj/mm/aaaa)</source>
        <translation>Invalid date (dd/mm/yyyy)</translation>
    </message>
    <message>
        <source>Date à venir refusée</source>
        <translation>Date to come refused</translation>
    </message>
    <message>
        <source>écrit « %1 » comme ailleurs</source>
        <translation>written “%1” as elsewhere</translation>
    </message>
    <message>
        <source>nouvel article</source>
        <translation>new article</translation>
    </message>
    <message>
        <source>Ce nom a déjà sa ligne d&apos;inventaire : « %1 »</source>
        <translation>This name already has its inventory line: “%1”</translation>
    </message>
    <message>
        <source>Libellé en double dans le fichier (ligne %1)</source>
        <translation>Label twice in the file (line %1)</translation>
    </message>
    <message>
        <source>Libellé</source>
        <translation>Label</translation>
    </message>
    <message>
        <source>Quantité</source>
        <translation>Quantity</translation>
    </message>
    <message>
        <source>Prix</source>
        <translation>Price</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Minimum</source>
        <translation>Minimum</translation>
    </message>
    <message>
        <source>Quantité requise</source>
        <translation>Quantity required</translation>
    </message>
    <message>
        <source>Date avant le %1 refusée</source>
        <translation>Date before %1 refused</translation>
    </message>
</context>
<context>
    <name>CsvReading</name>
    <message>
        <source>le fichier semble écrit en UTF-16 mais ne se lit pas ainsi</source>
        <translation>the file seems written in UTF-16 but does not read so</translation>
    </message>
    <message>
        <source>le fichier n’est pas un texte : il contient des octets qu’aucun tableau n’écrit (un caractère de code %1, ligne %2)</source>
        <translation>the file is not text: it holds bytes no table writes (a character of code %1, line %2)</translation>
    </message>
    <message>
        <source>un guillemet ouvert ligne %1 n’est jamais fermé : la suite du fichier ne se lit pas</source>
        <translation>a quote opened on line %1 is never closed: the rest of the file does not read</translation>
    </message>
    <message>
        <source>aucune ligne n’a plusieurs colonnes séparées par « ; », « , » ou une tabulation : ce n’est pas un tableau</source>
        <translation>no line has several columns separated by &quot;;&quot;, &quot;,&quot; or a tab: this is not a table</translation>
    </message>
</context>
<context>
    <name>DatabaseFiles</name>
    <message>
        <source>le mode de journal de %1 reste %2</source>
        <translation>the journal mode of %1 stays %2</translation>
    </message>
    <message>
        <source>impossible de déplacer %1 vers %2 : %3</source>
        <translation>%1 could not be moved to %2: %3</translation>
    </message>
</context>
<context>
    <name>DialogParts</name>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>EntryPanel</name>
    <message>
        <source>Quantité</source>
        <translation>Quantity</translation>
    </message>
    <message>
        <source>Quantité Minimale</source>
        <translation>Minimum Quantity</translation>
    </message>
    <message>
        <source>Prix unitaire</source>
        <translation>Unit price</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Choisir dans le calendrier (F4)</source>
        <translation>Pick in the calendar (F4)</translation>
    </message>
    <message>
        <source>Montant: </source>
        <translation>Amount: </translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Enregistrer</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Date de la ligne</source>
        <translation>Date of the line</translation>
    </message>
    <message>
        <source>Modifier</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Modifier « %1 »</source>
        <translation>Edit “%1”</translation>
    </message>
    <message>
        <source>Stock après : </source>
        <translation>Stock after: </translation>
    </message>
    <message>
        <source>Utiliser « %1 »</source>
        <translation>Use “%1”</translation>
    </message>
    <message>
        <source>Garder « %1 »</source>
        <translation>Keep “%1”</translation>
    </message>
    <message>
        <source>Libellé</source>
        <translation>Label</translation>
    </message>
    <message>
        <source>« %1 » existe déjà dans cette boutique sous une autre écriture : « %2 ».</source>
        <translation>“%1” already exists in this shop spelt otherwise: “%2”.</translation>
    </message>
    <message>
        <source>Nouvel article</source>
        <translation>New article</translation>
    </message>
    <message>
        <source>« %1 » n&apos;existe pas encore dans cette boutique. L&apos;ajouter ?</source>
        <translation>“%1” does not exist in this shop yet. Add it?</translation>
    </message>
    <message>
        <source>&amp;Ajouter</source>
        <translation>&amp;Add</translation>
    </message>
    <message>
        <source>❌ Échec de l&apos;enregistrement : </source>
        <translation>❌ The save failed: </translation>
    </message>
    <message>
        <source>Libellé*</source>
        <translation>Label*</translation>
    </message>
    <message>
        <source>Libellé requis</source>
        <translation>Label required</translation>
    </message>
    <message>
        <source>Nombre invalide</source>
        <translation>Invalid number</translation>
    </message>
    <message>
        <source>Date invalide (jj/mm/aaaa)</source>
        <translation>Invalid date (dd/mm/yyyy)</translation>
    </message>
    <message>
        <source>Date à venir refusée</source>
        <translation>Date to come refused</translation>
    </message>
    <message>
        <source>Date avant le %1 refusée</source>
        <translation>Date before %1 refused</translation>
    </message>
    <message>
        <source>jj/mm/aaaa</source>
        <translation>dd/mm/yyyy</translation>
    </message>
    <message>
        <source>Cette ligne avait déjà été enregistrée, puis supprimée depuis : elle n’est pas écrite une seconde fois. Enregistrez encore pour l’ajouter comme une nouvelle ligne.</source>
        <translation>This line had already been saved, then deleted since: it is not written a second time. Save again to add it as a new line.</translation>
    </message>
</context>
<context>
    <name>HistoryScreen</name>
    <message>
        <source>Historique de la ligne n° %1 de « %2 »</source>
        <translation>History of line no. %1 of “%2”</translation>
    </message>
    <message>
        <source>Historique de « %1 »</source>
        <translation>History of “%1”</translation>
    </message>
    <message>
        <source>Période</source>
        <translation>Period</translation>
    </message>
    <message>
        <source>Tout l&apos;historique</source>
        <translation>The whole history</translation>
    </message>
    <message>
        <source>Aujourd&apos;hui</source>
        <translation>Today</translation>
    </message>
    <message>
        <source>7 derniers jours</source>
        <translation>Last 7 days</translation>
    </message>
    <message>
        <source>30 derniers jours</source>
        <translation>Last 30 days</translation>
    </message>
    <message>
        <source>Un jour…</source>
        <translation>One day…</translation>
    </message>
    <message>
        <source>Poste</source>
        <translation>Till</translation>
    </message>
    <message>
        <source>Tous les postes</source>
        <translation>Every till</translation>
    </message>
    <message>
        <source>Lecture de l&apos;historique…</source>
        <translation>Reading the history…</translation>
    </message>
    <message>
        <source>Quand</source>
        <translation>When</translation>
    </message>
    <message>
        <source>Compte</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>Opération</source>
        <translation>Operation</translation>
    </message>
    <message>
        <source>La ligne avant</source>
        <translation>The line before</translation>
    </message>
    <message>
        <source>La ligne maintenant</source>
        <translation>The line now</translation>
    </message>
    <message>
        <source>Nom de ce poste</source>
        <translation>Name of this till</translation>
    </message>
    <message>
        <source>Le nom que portent dans l&apos;historique les modifications faites sur ce poste</source>
        <translation>The name the changes made on this till carry in the history</translation>
    </message>
    <message>
        <source>Renommer</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>Rétablir</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>Écrire de nouveau la ligne supprimée choisie (une nouvelle ligne, notée dans l&apos;historique)</source>
        <translation>Write the chosen deleted line again (a new line, noted in the history)</translation>
    </message>
    <message>
        <source>Modification</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>Suppression</source>
        <translation>Deletion</translation>
    </message>
    <message>
        <source>Rétablissement</source>
        <translation>Restoration</translation>
    </message>
    <message>
        <source>Le jour des modifications</source>
        <translation>The day of the changes</translation>
    </message>
    <message>
        <source>Le %1</source>
        <translation>On %1</translation>
    </message>
    <message>
        <source>❌ Historique illisible : </source>
        <translation>❌ The history could not be read: </translation>
    </message>
    <message>
        <source>✅ Historique entier : aucune trace n&apos;en a été retirée ni modifiée.</source>
        <translation>✅ The history is whole: no trace was removed or changed.</translation>
    </message>
    <message>
        <source>⚠️ L&apos;historique n&apos;est plus entier à partir de sa trace n° %1 : un autre programme a retiré des traces. Ce qui précède est intact.</source>
        <translation>⚠️ The history is no longer whole from its trace no. %1 on: another program removed traces. What comes before is intact.</translation>
    </message>
    <message>
        <source>⚠️ L&apos;historique n&apos;est plus entier à partir de sa trace n° %1 (%2) : un autre programme a modifié ou retiré des traces. Ce qui précède est intact.</source>
        <translation>⚠️ The history is no longer whole from its trace no. %1 (%2) on: another program changed or removed traces. What comes before is intact.</translation>
    </message>
    <message>
        <source>(supprimée depuis)</source>
        <translation>(deleted since)</translation>
    </message>
    <message>
        <source>ligne n° %1</source>
        <translation>line no. %1</translation>
    </message>
    <message>
        <source>❌ Ligne non rétablie : </source>
        <translation>❌ Line not restored: </translation>
    </message>
    <message>
        <source>↩️ Ligne rétablie : %1</source>
        <translation>↩️ Line restored: %1</translation>
    </message>
    <message>
        <source>❌ Nom du poste non enregistré : </source>
        <translation>❌ The till&apos;s name was not saved: </translation>
    </message>
    <message>
        <source>✅ Ce poste s&apos;appelle désormais « %1 » dans l&apos;historique</source>
        <translation>✅ This till is now called “%1” in the history</translation>
    </message>
    <message>
        <source>Exporter</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Exporter l&apos;historique affiché : tableur, PDF (Alt+E) ou impression (Ctrl+P)</source>
        <translation>Export the history shown: spreadsheet, PDF (Alt+E) or print (Ctrl+P)</translation>
    </message>
    <message>
        <source>Historique de la ligne n° %1</source>
        <translation>History of line no. %1</translation>
    </message>
    <message>
        <source>Historique</source>
        <translation>History</translation>
    </message>
    <message>
        <source>dossier des téléchargements introuvable</source>
        <translation>downloads folder not found</translation>
    </message>
    <message>
        <source>Garder</source>
        <translation>Keep</translation>
    </message>
    <message>
        <source> mois</source>
        <translation> months</translation>
    </message>
    <message>
        <source>Mois d&apos;historique gardés</source>
        <translation>Months of history kept</translation>
    </message>
    <message>
        <source>Les traces plus anciennes sont résumées (combien de modifications, de suppressions) à la prochaine ouverture de la boutique</source>
        <translation>Older traces are summed up (how many changes, deletions) when the shop is next opened</translation>
    </message>
    <message>
        <source>❌ Durée de l&apos;historique non enregistrée : </source>
        <translation>❌ The history&apos;s length was not saved: </translation>
    </message>
    <message>
        <source> Les traces jusqu&apos;au %1 sont résumées (l&apos;historique garde %2 mois) : %3 modification(s), %4 suppression(s), %5 rétablissement(s).</source>
        <translation> The traces up to %1 are summed up (the history keeps %2 months): %3 change(s), %4 deletion(s), %5 restoration(s).</translation>
    </message>
    <message>
        <source>Le fichier de cette boutique a une table « historique » d&apos;un autre programme, laissée telle quelle : l&apos;historique n&apos;y est pas tenu.</source>
        <translation>This shop&apos;s file has a table “historique” of another program, left as it is: no history is kept in it.</translation>
    </message>
    <message>
        <source> Seules les %1 traces les plus récentes sont montrées : choisissez une période ou un poste pour voir les autres.</source>
        <translation> Only the %1 newest traces are shown: choose a period or a till to see the others.</translation>
    </message>
    <message>
        <source>⚠️ L&apos;historique n&apos;est plus entier : un autre programme a retiré la trace de la suppression de la ligne n° %1.</source>
        <translation>⚠️ The history is no longer whole: another program removed the trace of the deletion of line no. %1.</translation>
    </message>
</context>
<context>
    <name>HomeScreen</name>
    <message>
        <source>Site WEB</source>
        <translation>Web site</translation>
    </message>
    <message>
        <source>Choisir une boutique</source>
        <translation>Choose a shop</translation>
    </message>
    <message>
        <source>Aucune boutique enregistrée</source>
        <translation>No shop recorded</translation>
    </message>
    <message>
        <source>Ajouter une boutique</source>
        <translation>Add a shop</translation>
    </message>
    <message>
        <source>Autres Sites Web</source>
        <translation>Other Web Sites</translation>
    </message>
    <message>
        <source>❌ Échec du chargement des boutiques : </source>
        <translation>❌ The shops could not be loaded: </translation>
    </message>
    <message>
        <source>Double-clic pour ouvrir</source>
        <translation>Double-click to open</translation>
    </message>
    <message>
        <source>❌ Impossible d&apos;ouvrir la boutique : </source>
        <translation>❌ The shop could not be opened: </translation>
    </message>
    <message>
        <source> sélectionnée</source>
        <translation> selected</translation>
    </message>
    <message>
        <source>Modifier</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Supprimer</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Rapatrier sur ce poste</source>
        <translation>Bring back to this computer</translation>
    </message>
    <message>
        <source>Déplacer vers un serveur</source>
        <translation>Move to a server</translation>
    </message>
    <message>
        <source>Restaurer depuis un fichier SQLite</source>
        <translation>Restore from an SQLite file</translation>
    </message>
    <message>
        <source>Supprimer la boutique</source>
        <translation>Delete the shop</translation>
    </message>
    <message>
        <source>Supprimer la boutique « %1 » ? Son fichier reste sur ce poste.</source>
        <translation>Delete the shop “%1”? Its file stays on this computer.</translation>
    </message>
    <message>
        <source>❌ Échec de la suppression de la boutique : </source>
        <translation>❌ The shop could not be deleted: </translation>
    </message>
    <message>
        <source>Boutique supprimée : </source>
        <translation>Shop deleted: </translation>
    </message>
    <message>
        <source>✅ Boutique ajoutée : </source>
        <translation>✅ Shop added: </translation>
    </message>
    <message>
        <source>Copier toutes les lignes de « %1 » du serveur dans un nouveau fichier de ce poste ? Les lignes du serveur restent.</source>
        <translation>Copy every line of “%1” from the server into a new file on this computer? The server&apos;s lines stay.</translation>
    </message>
    <message>
        <source>Rapatrier</source>
        <translation>Bring back</translation>
    </message>
    <message>
        <source>❌ La boutique n’a pas pu être rapatriée : </source>
        <translation>❌ The shop could not be brought back: </translation>
    </message>
    <message>
        <source>✅ Boutique rapatriée sur ce poste : </source>
        <translation>✅ Shop brought back to this computer: </translation>
    </message>
    <message>
        <source>Le stock de chaque article dans toutes les boutiques (Alt+T)</source>
        <translation>The stock of each article in every shop (Alt+T)</translation>
    </message>
    <message>
        <source>supprimée du serveur</source>
        <translation>deleted from the server</translation>
    </message>
    <message>
        <source>%1 — supprimée du serveur</source>
        <translation>%1 — deleted from the server</translation>
    </message>
    <message>
        <source>✅ Boutiques du serveur ajoutées : %1</source>
        <translation>✅ Shops added from the server: %1</translation>
    </message>
    <message>
        <source>Postes et droits</source>
        <translation>Tills and rights</translation>
    </message>
    <message>
        <source>⚠️ Boutique ajoutée, mais une autre boutique « %1 » existe déjà sur ce serveur : ce sont deux boutiques distinctes. Pour tenir celle qui existait, supprimez celle-ci de ce poste et ouvrez l’autre par « Voir les boutiques du serveur ».</source>
        <translation>⚠️ Shop added, but another shop “%1” already exists on this server: they are two separate shops. To work in the one that existed, delete this one from this computer and open the other with “See the shops on the server”.</translation>
    </message>
</context>
<context>
    <name>ImportPreviewModel</name>
    <message>
        <source>Ligne</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>Libellé</source>
        <translation>Label</translation>
    </message>
    <message>
        <source>Quantité vendue</source>
        <translation>Quantity sold</translation>
    </message>
    <message>
        <source>Quantité</source>
        <translation>Quantity</translation>
    </message>
    <message>
        <source>Prix</source>
        <translation>Price</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Minimum</source>
        <translation>Minimum</translation>
    </message>
    <message>
        <source>État</source>
        <translation>State</translation>
    </message>
    <message>
        <source>(vide)</source>
        <translation>(empty)</translation>
    </message>
</context>
<context>
    <name>ImportScreen</name>
    <message>
        <source>Importer dans « %1 »</source>
        <translation>Import into “%1”</translation>
    </message>
    <message>
        <source>%1 — %2 ligne(s) · séparateur « %3 » · %4</source>
        <translation>%1 — %2 line(s) · separator “%3” · %4</translation>
    </message>
    <message>
        <source>tabulation</source>
        <translation>tab</translation>
    </message>
    <message>
        <source>La première ligne donne les titres</source>
        <translation>The first line gives the titles</translation>
    </message>
    <message>
        <source>Chargement…</source>
        <translation>Loading…</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Importer</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>— aucune —</source>
        <translation>— none —</translation>
    </message>
    <message>
        <source>Lignes de la boutique illisibles : %1</source>
        <translation>The shop&apos;s lines cannot be read: %1</translation>
    </message>
    <message>
        <source>❌ Import impossible : </source>
        <translation>❌ Import impossible: </translation>
    </message>
    <message>
        <source>%1 ligne(s) prête(s)</source>
        <translation>%1 line(s) ready</translation>
    </message>
    <message>
        <source>Importer %1 ligne(s)</source>
        <translation>Import %1 line(s)</translation>
    </message>
    <message>
        <source>❌ Import refusé, rien n&apos;a été enregistré : </source>
        <translation>❌ Import refused, nothing was saved: </translation>
    </message>
    <message>
        <source>✅ %1 ligne(s) importée(s) dans « %2 »</source>
        <translation>✅ %1 line(s) imported into “%2”</translation>
    </message>
    <message>
        <source> — ⚠️ ce fichier n&apos;a pas pu être noté (%1) : l&apos;importer encore ne serait pas signalé</source>
        <translation> — ⚠️ this file could not be noted (%1): importing it again would not be pointed out</translation>
    </message>
    <message>
        <source>%1 ligne(s) prête(s) · %2 illisible(s), marquée(s) en rouge : changez les colonnes, ou importez les lignes valides (les autres iront dans un fichier à corriger)</source>
        <translation>%1 line(s) ready · %2 unreadable, marked in red: change the columns, or import the valid lines (the others go to a file to correct)</translation>
    </message>
    <message>
        <source>Importer les %1 lignes valides</source>
        <translation>Import the %1 valid lines</translation>
    </message>
    <message>
        <source>_à_corriger</source>
        <translation>_to_correct</translation>
    </message>
    <message>
        <source> · %1 ligne(s) refusée(s) gardée(s) dans %2 : corrigez-les, puis importez ce fichier</source>
        <translation> · %1 refused line(s) kept in %2: correct them, then import that file</translation>
    </message>
    <message>
        <source>Lignes écrites</source>
        <translation>Lines written</translation>
    </message>
    <message>
        <source>Annulation…</source>
        <translation>Cancelling…</translation>
    </message>
    <message>
        <source>Lecture des lignes…</source>
        <translation>Reading the rows…</translation>
    </message>
    <message>
        <source>Préparation des lignes…</source>
        <translation>Preparing the lines…</translation>
    </message>
    <message>
        <source>%1 / %2 lignes</source>
        <translation>%1 / %2 lines</translation>
    </message>
    <message>
        <source>Écriture de %1 ligne(s)…</source>
        <translation>Writing %1 line(s)…</translation>
    </message>
    <message>
        <source>⏹️ Import annulé : rien n&apos;a été enregistré</source>
        <translation>⏹️ Import cancelled: nothing was saved</translation>
    </message>
    <message>
        <source>Import annulé</source>
        <translation>Import cancelled</translation>
    </message>
    <message>
        <source>Lignes du fichier illisibles : %1</source>
        <translation>The file&apos;s rows could not be read: %1</translation>
    </message>
</context>
<context>
    <name>InstanceLock</name>
    <message>
        <source>Le verrou de l&apos;application est un dossier qui ne peut pas être déplacé : %1</source>
        <translation>The application&apos;s lock is a folder that cannot be moved: %1</translation>
    </message>
    <message>
        <source>Le verrou de l&apos;application ne peut pas être remplacé : %1</source>
        <translation>The application&apos;s lock cannot be replaced: %1</translation>
    </message>
    <message>
        <source>Impossible de créer le dossier de l&apos;application : %1</source>
        <translation>The application&apos;s folder could not be created: %1</translation>
    </message>
    <message>
        <source>Impossible de créer le verrou de l&apos;application dans %1</source>
        <translation>The application&apos;s lock could not be created in %1</translation>
    </message>
</context>
<context>
    <name>JournalReplay</name>
    <message>
        <source>La ligne saisie hors ligne n’a pas été acceptée par le serveur.</source>
        <translation>The server did not accept the line entered offline.</translation>
    </message>
    <message>
        <source> — « Garder ma version » ajoute cette quantité à la ligne d’inventaire de l’autre poste</source>
        <translation> — “Keep my version” adds this quantity to the other till&apos;s inventory line</translation>
    </message>
</context>
<context>
    <name>LineStatus</name>
    <message>
        <source>⚠️ Hors limites</source>
        <translation>⚠️ Out of range</translation>
    </message>
    <message>
        <source>😄 Favorable</source>
        <translation>😄 Good</translation>
    </message>
    <message>
        <source>😡 Critique</source>
        <translation>😡 Critical</translation>
    </message>
</context>
<context>
    <name>ListExport</name>
    <message>
        <source>Rapport long</source>
        <translation>Long report</translation>
    </message>
    <message>
        <source>Le rapport fera %1 pages ; la fenêtre attendra pendant qu’il se fait. Continuer ? (Une recherche le raccourcit.)</source>
        <translation>The report will have %1 pages; the window will wait while it is made. Go on? (A search makes it shorter.)</translation>
    </message>
    <message>
        <source>Continuer</source>
        <translation>Go on</translation>
    </message>
    <message>
        <source>dossier des téléchargements introuvable</source>
        <translation>downloads folder not found</translation>
    </message>
    <message>
        <source>le rapport n&apos;a pas pu être dessiné</source>
        <translation>the report could not be drawn</translation>
    </message>
    <message>
        <source>Imprimer</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>❌ Échec de l&apos;impression : l&apos;imprimante ne répond pas</source>
        <translation>❌ Printing failed: the printer does not answer</translation>
    </message>
    <message>
        <source>Fichier CSV (tableur)</source>
        <translation>CSV file (spreadsheet)</translation>
    </message>
    <message>
        <source>Document PDF</source>
        <translation>PDF document</translation>
    </message>
    <message>
        <source>Imprimer…</source>
        <translation>Print…</translation>
    </message>
    <message>
        <source>Export réussi ✅ : </source>
        <translation>Export done ✅: </translation>
    </message>
    <message>
        <source>❌ Échec de l&apos;export : </source>
        <translation>❌ The export failed: </translation>
    </message>
    <message>
        <source>Export en cours…</source>
        <translation>Exporting…</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>la liste a été fermée</source>
        <translation>the list was closed</translation>
    </message>
</context>
<context>
    <name>ListReport</name>
    <message>
        <source> · Recherche : </source>
        <translation> · Search: </translation>
    </message>
    <message>
        <source>Page %1 / %2</source>
        <translation>Page %1 / %2</translation>
    </message>
</context>
<context>
    <name>NewAccountDialog</name>
    <message>
        <source>Nouveau compte</source>
        <translation>New account</translation>
    </message>
    <message>
        <source>Nouveau compte de caisse</source>
        <translation>New till account</translation>
    </message>
    <message>
        <source>&amp;Nom du compte</source>
        <translation>Account &amp;name</translation>
    </message>
    <message>
        <source>caisse_nord</source>
        <translation>till_north</translation>
    </message>
    <message>
        <source>&amp;Mot de passe</source>
        <translation>&amp;Password</translation>
    </message>
    <message>
        <source>Mot de passe, &amp;encore</source>
        <translation>Password, &amp;again</translation>
    </message>
    <message>
        <source>Le poste de caisse se connecte avec ce nom et ce mot de passe (« user=… » de sa connexion). Le mot de passe est chiffré sur ce poste : il ne part jamais en clair vers le serveur.</source>
        <translation>The till connects with this name and this password (“user=…” of its connection). The password is encrypted on this computer: it never goes to the server in plain text.</translation>
    </message>
    <message>
        <source>Créer le compte</source>
        <translation>Create the account</translation>
    </message>
    <message>
        <source>Les deux mots de passe ne sont pas les mêmes.</source>
        <translation>The two passwords are not the same.</translation>
    </message>
    <message>
        <source>Compte non créé : %1</source>
        <translation>Account not created: %1</translation>
    </message>
</context>
<context>
    <name>NumberReading</name>
    <message>
        <source>%1 ou %2 ?</source>
        <translation>%1 or %2?</translation>
    </message>
</context>
<context>
    <name>Paths</name>
    <message>
        <source>le dossier personnel de ce compte est introuvable (HOME n&apos;est pas défini) : Boutiquier ne sait pas où garder ses données</source>
        <translation>this account&apos;s home folder was not found (HOME is not set): Boutiquier does not know where to keep its data</translation>
    </message>
    <message>
        <source>le fichier existe déjà : </source>
        <translation>the file already exists: </translation>
    </message>
</context>
<context>
    <name>Pickers</name>
    <message>
        <source>Choisir une date</source>
        <translation>Choose a date</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>Confirmer</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>Tableaux CSV (%1)</source>
        <translation>CSV tables (%1)</translation>
    </message>
    <message>
        <source>Bases SQLite (%1)</source>
        <translation>SQLite databases (%1)</translation>
    </message>
    <message>
        <source>Certificats (%1)</source>
        <translation>Certificates (%1)</translation>
    </message>
</context>
<context>
    <name>PreferencesStore</name>
    <message>
        <source>Impossible de lire %1 : %2</source>
        <translation>%1 could not be read: %2</translation>
    </message>
    <message>
        <source>Le fichier de préférences est illisible et n&apos;a pas pu être copié à part (%1) : %2</source>
        <translation>The preferences file is unreadable and could not be copied aside (%1): %2</translation>
    </message>
    <message>
        <source>La valeur enregistrée sous « %1 » est endommagée : un texte est attendu, pas %2.</source>
        <translation>The value stored under “%1” is damaged: a text is expected, not %2.</translation>
    </message>
    <message>
        <source>Espace disque insuffisant</source>
        <translation>Not enough disk space</translation>
    </message>
</context>
<context>
    <name>ReviewScreen</name>
    <message>
        <source>À vérifier</source>
        <translation>To check</translation>
    </message>
    <message>
        <source>Le serveur a refusé ces opérations faites hors ligne. Pour chacune, gardez votre version (elle remplace celle du serveur) ou abandonnez-la.</source>
        <translation>The server refused these operations made offline. For each one, keep your version (it replaces the server&apos;s) or drop it.</translation>
    </message>
    <message>
        <source>Opération</source>
        <translation>Operation</translation>
    </message>
    <message>
        <source>Sur ce poste</source>
        <translation>On this till</translation>
    </message>
    <message>
        <source>Sur le serveur</source>
        <translation>On the server</translation>
    </message>
    <message>
        <source>Raison</source>
        <translation>Reason</translation>
    </message>
    <message>
        <source>Garder ma version</source>
        <translation>Keep my version</translation>
    </message>
    <message>
        <source>Abandonner</source>
        <translation>Drop</translation>
    </message>
    <message>
        <source>Ajout</source>
        <translation>Addition</translation>
    </message>
    <message>
        <source>Modification</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>Suppression</source>
        <translation>Deletion</translation>
    </message>
    <message>
        <source>Inventaire</source>
        <translation>Inventory</translation>
    </message>
    <message>
        <source>Achat</source>
        <translation>Purchase</translation>
    </message>
    <message>
        <source>Vente</source>
        <translation>Sale</translation>
    </message>
    <message>
        <source>%1 · %2 · quantité %3 · prix %4 · %5</source>
        <translation>%1 · %2 · quantity %3 · price %4 · %5</translation>
    </message>
    <message>
        <source>❌ Opérations à vérifier illisibles : </source>
        <translation>❌ Operations to check cannot be read: </translation>
    </message>
    <message>
        <source>(aucune ligne)</source>
        <translation>(no line)</translation>
    </message>
    <message>
        <source>❌ Opération non réglée : </source>
        <translation>❌ Operation not settled: </translation>
    </message>
    <message>
        <source>(illisible)</source>
        <translation>(unreadable)</translation>
    </message>
</context>
<context>
    <name>RunDetached</name>
    <message>
        <source>erreur inconnue</source>
        <translation>unknown error</translation>
    </message>
</context>
<context>
    <name>ServerAccounts</name>
    <message>
        <source>Seul le compte du propriétaire administre les postes</source>
        <translation>Only the owner&apos;s account manages the tills</translation>
    </message>
    <message>
        <source>ce serveur n’est pas encore préparé pour les caisses : son administrateur lance une fois « boutiquier --preparer-serveur »</source>
        <translation>this server is not prepared for the tills yet: its administrator runs “boutiquier --preparer-serveur” once</translation>
    </message>
    <message>
        <source>« %1 » n’est pas un compte de caisse de ce serveur</source>
        <translation>“%1” is not a till account of this server</translation>
    </message>
    <message>
        <source>Donnez un nom au compte.</source>
        <translation>Give the account a name.</translation>
    </message>
    <message>
        <source>Le nom d’un compte s’écrit en minuscules sans accent : une lettre, puis des lettres, des chiffres ou « _ » (63 au plus), par exemple « caisse_nord ».</source>
        <translation>An account name is written in lower case without accents: a letter, then letters, digits or “_” (63 at most), for example “till_north”.</translation>
    </message>
    <message>
        <source>Les noms qui commencent par « pg_ » ou « boutiquier_ » sont gardés par le serveur et le programme : choisissez-en un autre.</source>
        <translation>Names that start with “pg_” or “boutiquier_” are reserved for the server and the program: choose another one.</translation>
    </message>
    <message>
        <source>Le mot de passe a au moins 8 caractères.</source>
        <translation>The password must have at least 8 characters.</translation>
    </message>
    <message>
        <source>le compte « %1 » existe déjà sur ce serveur</source>
        <translation>the account “%1” already exists on this server</translation>
    </message>
    <message>
        <source>le mot de passe n’a pas pu être chiffré : %1</source>
        <translation>the password could not be encrypted: %1</translation>
    </message>
    <message>
        <source>ce compte ne peut pas créer de comptes : %1 — l’administrateur du serveur lui en donne le droit avec « boutiquier --preparer-serveur »</source>
        <translation>this account cannot create accounts: %1 — the server&apos;s administrator gives it the right with “boutiquier --preparer-serveur”</translation>
    </message>
    <message>
        <source>ce compte ne peut pas donner de boutique : %1</source>
        <translation>this account cannot give a shop: %1</translation>
    </message>
    <message>
        <source>ce compte ne peut pas retirer de boutique : %1</source>
        <translation>this account cannot remove a shop: %1</translation>
    </message>
    <message>
        <source>ce compte ne peut pas changer les comptes : %1</source>
        <translation>this account cannot change the accounts: %1</translation>
    </message>
</context>
<context>
    <name>ServerAuthority</name>
    <message>
        <source>lecture impossible de %1 : %2</source>
        <translation>%1 could not be read: %2</translation>
    </message>
    <message>
        <source>%1 n’est pas un certificat au format PEM : choisissez le fichier de l’autorité de certification du serveur (.crt ou .pem, qui commence par « -----BEGIN CERTIFICATE----- »)</source>
        <translation>%1 is not a certificate in PEM format: choose the file of the server&apos;s certificate authority (.crt or .pem, which starts with “-----BEGIN CERTIFICATE-----”)</translation>
    </message>
    <message>
        <source>le dossier %1 n’a pas pu être créé</source>
        <translation>the folder %1 could not be created</translation>
    </message>
</context>
<context>
    <name>ServerAuthorityField</name>
    <message>
        <source>Autorité de certification du serveur (facultatif)</source>
        <translation>Server&apos;s certificate authority (optional)</translation>
    </message>
    <message>
        <source>Choisir un fichier…</source>
        <translation>Choose a file…</translation>
    </message>
    <message>
        <source>« %1 » sera gardé pour ce serveur à l’enregistrement ou au test de la connexion.</source>
        <translation>“%1” will be kept for this server when the connection is saved or tested.</translation>
    </message>
    <message>
        <source>Pour un serveur d’une autre machine : la liaison est alors chiffrée et le serveur prouve qui il est par un certificat que cette autorité a signé.</source>
        <translation>For a server on another machine: the link is then encrypted and the server proves who it is with a certificate this authority signed.</translation>
    </message>
    <message>
        <source>Aucune n’est gardée pour ce serveur : choisissez le fichier .crt que son administrateur vous donne.</source>
        <translation>None is kept for this server: choose the .crt file its administrator gives you.</translation>
    </message>
    <message>
        <source>Gardée pour ce serveur : %1</source>
        <translation>Kept for this server: %1</translation>
    </message>
</context>
<context>
    <name>ServerConnection</name>
    <message>
        <source>réponse du serveur illisible : « %1 » n’est pas un nombre entier</source>
        <translation>unreadable answer from the server: “%1” is not a whole number</translation>
    </message>
    <message>
        <source>réponse du serveur illisible : « %1 » n’est pas un nombre</source>
        <translation>unreadable answer from the server: “%1” is not a number</translation>
    </message>
    <message>
        <source>la chaîne de connexion de cette boutique contient un mot de passe : il ne doit pas être gardé dans les préférences. Dans « Modifier », « Avancé », retirez-le de la chaîne de connexion et tapez-le dans « Mot de passe »</source>
        <translation>this shop&apos;s connection string holds a password: it must not be kept in the preferences. In “Edit”, “Advanced”, take it out of the connection string and type it in “Password”</translation>
    </message>
    <message>
        <source>le serveur ne répond pas depuis %1 secondes : la liaison est peut-être coupée</source>
        <translation>the server has not answered for %1 seconds: the link may be cut</translation>
    </message>
    <message>
        <source>le serveur ne répond plus</source>
        <translation>the server no longer answers</translation>
    </message>
    <message>
        <source>la liaison avec le serveur est perdue</source>
        <translation>the link with the server is lost</translation>
    </message>
    <message>
        <source>connexion au serveur impossible : %1</source>
        <translation>cannot connect to the server: %1</translation>
    </message>
    <message>
        <source>le serveur tient déjà une ligne avec cet identifiant ou cette clé (%1)</source>
        <translation>the server already holds a line with this id or this key (%1)</translation>
    </message>
    <message>
        <source>le serveur refuse cette ligne : elle enfreint sa règle « %1 »</source>
        <translation>the server refuses this line: it breaks its rule “%1”</translation>
    </message>
    <message>
        <source>le serveur a refusé l’écriture : une autre écriture la croisait (elle sera tentée à nouveau)</source>
        <translation>the server refused the write: another write crossed it (it will be tried again)</translation>
    </message>
    <message>
        <source>le serveur a refusé l’écriture : elle attendait une autre écriture qui l’attendait</source>
        <translation>the server refused the write: it was waiting for another write that was waiting for it</translation>
    </message>
    <message>
        <source>une ligne est retenue par un autre poste sur le serveur</source>
        <translation>a line is held by another till on the server</translation>
    </message>
    <message>
        <source>le serveur a interrompu la demande</source>
        <translation>the server interrupted the request</translation>
    </message>
    <message>
        <source>le serveur démarre ou s’arrête</source>
        <translation>the server is starting or stopping</translation>
    </message>
    <message>
        <source>le serveur manque de place ou de mémoire</source>
        <translation>the server is short of disk space or memory</translation>
    </message>
    <message>
        <source>ce compte n’a pas les droits nécessaires sur le serveur</source>
        <translation>this account lacks the rights it needs on the server</translation>
    </message>
    <message>
        <source>les tables de Boutiquier sont incomplètes sur ce serveur</source>
        <translation>Boutiquier&apos;s tables are incomplete on this server</translation>
    </message>
    <message>
        <source>le serveur refuse : %1</source>
        <translation>the server refuses: %1</translation>
    </message>
    <message>
        <source>le serveur a refusé l’opération (code %1)</source>
        <translation>the server refused the operation (code %1)</translation>
    </message>
    <message>
        <source>le serveur refuse ce compte ou ce mot de passe</source>
        <translation>the server refuses this account or this password</translation>
    </message>
    <message>
        <source>le serveur n’accepte plus de connexions (trop de postes connectés)</source>
        <translation>the server accepts no more connections (too many tills connected)</translation>
    </message>
    <message>
        <source>la base de données ou le compte n’existe pas sur ce serveur</source>
        <translation>the database or the account does not exist on this server</translation>
    </message>
    <message>
        <source>le serveur n’a pas répondu à temps</source>
        <translation>the server did not answer in time</translation>
    </message>
    <message>
        <source>l’adresse du serveur est inconnue</source>
        <translation>the server&apos;s address is unknown</translation>
    </message>
    <message>
        <source>la liaison chiffrée avec le serveur a échoué</source>
        <translation>the encrypted link with the server failed</translation>
    </message>
    <message>
        <source>la chaîne de connexion est illisible</source>
        <translation>the connection string cannot be read</translation>
    </message>
    <message>
        <source>le serveur ne répond pas à cette adresse</source>
        <translation>the server does not answer at this address</translation>
    </message>
    <message>
        <source>le serveur a refusé la connexion</source>
        <translation>the server refused the connection</translation>
    </message>
    <message>
        <source>choisissez l’autorité de certification du serveur dans « Avancé » (« Modifier » la boutique) : le fichier .crt que son administrateur vous donne</source>
        <translation>choose the server&apos;s certificate authority in “Advanced” (“Edit” the shop): the .crt file its administrator gives you</translation>
    </message>
    <message>
        <source>le serveur ne propose pas de liaison chiffrée : il doit être configuré avec ssl = on (son administrateur le fait) ; Boutiquier ne parle pas en clair à un serveur d’une autre machine</source>
        <translation>the server offers no encrypted link: it must be set up with ssl = on (its administrator does it); Boutiquier does not talk in plain text to a server on another machine</translation>
    </message>
    <message>
        <source>aucune autorité de certification n’est gardée pour ce serveur : %1</source>
        <translation>no certificate authority is kept for this server: %1</translation>
    </message>
    <message>
        <source>l’autorité de certification gardée pour ce serveur ne se lit pas : %1</source>
        <translation>the certificate authority kept for this server cannot be read: %1</translation>
    </message>
    <message>
        <source>le certificat du serveur a expiré : son administrateur doit le renouveler</source>
        <translation>the server&apos;s certificate has expired: its administrator must renew it</translation>
    </message>
    <message>
        <source>le certificat du serveur n’est pas encore valable : l’horloge de ce poste ou du serveur est peut-être fausse</source>
        <translation>the server&apos;s certificate is not valid yet: the clock of this computer or of the server may be wrong</translation>
    </message>
    <message>
        <source>le certificat du serveur est fait pour le nom « %1 », pas pour « %2 » : dans « Avancé », écrivez host=%1 dans la chaîne de connexion</source>
        <translation>the server&apos;s certificate is made for the name “%1”, not for “%2”: in “Advanced”, write host=%1 in the connection string</translation>
    </message>
    <message>
        <source>le certificat du serveur n’est pas fait pour le nom que donne la chaîne de connexion : dans « Avancé », donnez au serveur (host=…) le nom que porte son certificat</source>
        <translation>the server&apos;s certificate is not made for the name the connection string gives: in “Advanced”, give the server (host=…) the name its certificate bears</translation>
    </message>
    <message>
        <source>la chaîne de connexion ne nomme pas le serveur : dans « Avancé », donnez-lui (host=…) le nom que porte son certificat</source>
        <translation>the connection string does not name the server: in “Advanced”, give it (host=…) the name its certificate bears</translation>
    </message>
    <message>
        <source>le certificat du serveur n’est pas signé par l’autorité de certification gardée pour lui, ou il a expiré : %1 ; si c’est déjà la bonne, le certificat du serveur a expiré : son administrateur doit le renouveler</source>
        <translation>the server&apos;s certificate is not signed by the certificate authority kept for it, or it has expired: %1; if that is already the right one, the server&apos;s certificate has expired: its administrator must renew it</translation>
    </message>
</context>
<context>
    <name>ServerConnections</name>
    <message>
        <source>le serveur ne répond pas : la liaison est peut-être coupée</source>
        <translation>the server does not answer: the link may be cut</translation>
    </message>
</context>
<context>
    <name>ServerDatabaseCreation</name>
    <message>
        <source>la chaîne de connexion est illisible : %1</source>
        <translation>the connection string is unreadable: %1</translation>
    </message>
    <message>
        <source> — et la base « postgres », d’où elle serait créée, refuse aussi : %1</source>
        <translation> — and the “postgres” database, from which it would be made, refuses too: %1</translation>
    </message>
</context>
<context>
    <name>ServerDirectory</name>
    <message>
        <source>le serveur ne tient pas encore la liste des boutiques : son administrateur doit lancer à nouveau « boutiquier --preparer-serveur »</source>
        <translation>the server does not hold the list of shops yet: its administrator must run “boutiquier --preparer-serveur” again</translation>
    </message>
    <message>
        <source>le compte de ce poste ne peut pas créer ni renommer cette boutique sur le serveur : seul le compte du propriétaire crée les boutiques, et donne chacune aux caisses dans « Postes et droits »</source>
        <translation>this till&apos;s account can neither create nor rename this shop on the server: only the owner&apos;s account creates the shops, and gives each one to the tills in “Tills and rights”</translation>
    </message>
</context>
<context>
    <name>ServerNotifications</name>
    <message>
        <source>la liaison avec le serveur est perdue : les lignes affichées ne sont peut-être plus à jour.</source>
        <translation>the link with the server is lost: the lines shown may no longer be up to date.</translation>
    </message>
</context>
<context>
    <name>ServerPasswordFile</name>
    <message>
        <source>chaîne de connexion illisible : %1</source>
        <translation>unreadable connection string: %1</translation>
    </message>
    <message>
        <source>le mot de passe ne peut pas contenir de retour à la ligne</source>
        <translation>the password cannot contain a line break</translation>
    </message>
    <message>
        <source>lecture impossible de %1 : %2</source>
        <translation>%1 could not be read: %2</translation>
    </message>
</context>
<context>
    <name>ServerPreparation</name>
    <message>
        <source>❌ Serveur non préparé : %1</source>
        <translation>❌ Server not prepared: %1</translation>
    </message>
    <message>
        <source>
À ajouter dans pg_hba.conf, avant ses autres lignes « host », puis rechargez PostgreSQL :</source>
        <translation>
To add to pg_hba.conf, before its other “host” lines, then reload PostgreSQL:</translation>
    </message>
    <message>
        <source>(%1 est un exemple : écrivez le réseau de vos postes ; celui-ci va de 192.168.1.1 à 192.168.1.254.)</source>
        <translation>(%1 is an example: write the network of your tills; this one goes from 192.168.1.1 to 192.168.1.254.)</translation>
    </message>
    <message>
        <source>
Pour le chiffrement (TLS), dans postgresql.conf, puis redémarrez PostgreSQL :
  ssl = on
  ssl_cert_file = &apos;server.crt&apos;
  ssl_key_file = &apos;server.key&apos;
  listen_addresses = &apos;*&apos;   (ou l’adresse du serveur sur le réseau des postes)
Le certificat du serveur (server.crt) doit porter le nom que les caisses donnent au serveur (le « host » de leur chaîne de connexion) ; sa clé (server.key) n’est lisible que par le compte postgres. Donnez à chaque caisse le fichier du certificat de l’autorité qui l’a signé : elle le choisit dans « Avancé ».</source>
        <translation>
For encryption (TLS), in postgresql.conf, then restart PostgreSQL:
  ssl = on
  ssl_cert_file = &apos;server.crt&apos;
  ssl_key_file = &apos;server.key&apos;
  listen_addresses = &apos;*&apos;   (or the server&apos;s address on the tills&apos; network)
The server&apos;s certificate (server.crt) must bear the name the tills give the server (the “host” of their connection string); its key (server.key) is readable only by the postgres account. Give each till the certificate file of the authority that signed it: the till chooses it in “Advanced”.</translation>
    </message>
    <message>
        <source>
Donnez à chaque caisse un compte fait dans la fenêtre de Boutiquier, page « Postes et droits », avec le compte « %1 ».</source>
        <translation>
Give each till an account made in Boutiquier&apos;s window, page “Tills and rights”, with the account “%1”.</translation>
    </message>
    <message>
        <source>Le compte qui possédait la base jusqu’ici, avec lequel les postes se connectaient, ne sert plus aux caisses.</source>
        <translation>The account that owned the database until now, which the tills connected with, is no longer used by the tills.</translation>
    </message>
    <message>
        <source>🆕 Base « %1 » créée.</source>
        <translation>🆕 Database “%1” created.</translation>
    </message>
    <message>
        <source>🆕 Compte « %1 » créé : il donne aux caisses leurs comptes et leurs boutiques depuis la fenêtre.</source>
        <translation>🆕 Account “%1” created: it gives the tills their accounts and their shops from the window.</translation>
    </message>
    <message>
        <source>👤 Compte « %1 » déjà là, gardé (son mot de passe aussi) ; ses droits sont vérifiés.</source>
        <translation>👤 Account “%1” already there, kept (its password too); its rights are checked.</translation>
    </message>
    <message>
        <source>✅ Serveur préparé : les tables de la base « %1 » appartiennent au rôle « %2 », dont le compte « %3 » a les droits ; les comptes des caisses seront membres du rôle « %4 ».</source>
        <translation>✅ Server prepared: the tables of the database “%1” belong to the role “%2”, whose rights the account “%3” has; the tills&apos; accounts will be members of the role “%4”.</translation>
    </message>
</context>
<context>
    <name>ServerQueries</name>
    <message>
        <source>la base du serveur a été faite par une version plus récente de Boutiquier (version %1) : mettez Boutiquier à jour</source>
        <translation>the server&apos;s database was made by a newer version of Boutiquier (version %1): update Boutiquier</translation>
    </message>
    <message>
        <source>La ligne a été modifiée sur un autre poste entre-temps.</source>
        <translation>The line was changed on another till meanwhile.</translation>
    </message>
    <message>
        <source>La ligne a été supprimée sur un autre poste entre-temps.</source>
        <translation>The line was deleted on another till meanwhile.</translation>
    </message>
    <message>
        <source>la base du serveur est d’une version plus ancienne que ce programme : son administrateur doit la mettre à jour avec « boutiquier --preparer-serveur »</source>
        <translation>the server&apos;s database is of an older version than this program: its administrator must upgrade it with “boutiquier --preparer-serveur”</translation>
    </message>
</context>
<context>
    <name>ServerRights</name>
    <message>
        <source>« %1 » ne peut pas être le nom du compte du propriétaire : choisissez-en un autre avec --compte-proprietaire</source>
        <translation>“%1” cannot be the name of the owner&apos;s account: choose another one with --compte-proprietaire</translation>
    </message>
    <message>
        <source>le mot de passe n’a pas pu être chiffré</source>
        <translation>the password could not be encrypted</translation>
    </message>
    <message>
        <source>la boutique « %1 » n’est pas donnée au compte de ce poste sur le serveur : le compte du propriétaire la lui donne dans « Postes et droits »</source>
        <translation>the shop “%1” is not given to this till&apos;s account on the server: the owner&apos;s account gives it in “Tills and rights”</translation>
    </message>
    <message>
        <source>⚠️ Ce poste se connecte au serveur avec les droits de son propriétaire : il peut changer ou vider les tables de toutes les boutiques. Donnez-lui un compte de caisse : « boutiquier --preparer-serveur » prépare le serveur, puis le compte du gérant fait les comptes des caisses dans « Postes et droits ».</source>
        <translation>⚠️ This till connects to the server with its owner&apos;s rights: it can change or empty the tables of every shop. Give it a till account: “boutiquier --preparer-serveur” prepares the server, then the manager&apos;s account makes the till accounts in “Tills and rights”.</translation>
    </message>
</context>
<context>
    <name>ServerShops</name>
    <message>
        <source>ce serveur ne tient aucune boutique de Boutiquier : vérifiez le nom de la base (dbname), ou demandez à son administrateur de lancer « boutiquier --preparer-serveur »</source>
        <translation>this server holds no Boutiquier shop: check the database name (dbname), or ask its administrator to run “boutiquier --preparer-serveur”</translation>
    </message>
    <message>
        <source>ce compte n’a pas le droit de lire les boutiques de ce serveur : le propriétaire le fait caisse dans « Postes et droits » (ou le compte du propriétaire l’ouvre)</source>
        <translation>this account is not allowed to read this server&apos;s shops: the owner makes it a till in “Tills and rights” (or the owner&apos;s account opens it)</translation>
    </message>
    <message>
        <source>La boutique « %1 » a été supprimée du serveur : il n’en accepte plus de nouvelles lignes, et celles que ce poste n’avait pas encore envoyées attendent dans « À vérifier ».</source>
        <translation>The shop “%1” was deleted from the server: it no longer accepts new lines for it, and those this till had not sent yet wait in “To check”.</translation>
    </message>
</context>
<context>
    <name>ServerShopsDialog</name>
    <message>
        <source>Boutiques du serveur</source>
        <translation>Shops on the server</translation>
    </message>
    <message>
        <source>Lecture des boutiques du serveur…</source>
        <translation>Reading the shops on the server…</translation>
    </message>
    <message>
        <source>Ouvrir cette boutique</source>
        <translation>Open this shop</translation>
    </message>
    <message>
        <source>Ce poste garde une copie de la boutique choisie et l’ouvre</source>
        <translation>This computer keeps a copy of the chosen shop and opens it</translation>
    </message>
    <message>
        <source>❌ Les boutiques du serveur n’ont pas pu être lues : </source>
        <translation>❌ The shops on the server could not be read: </translation>
    </message>
    <message>
        <source>Ce compte n’a encore aucune boutique sur ce serveur : le propriétaire lui en donne une dans « Postes et droits ».</source>
        <translation>This account has no shop on this server yet: the owner gives it one in “Tills and rights”.</translation>
    </message>
    <message>
        <source>Toutes les boutiques de ce serveur sont déjà sur ce poste.</source>
        <translation>Every shop of this server is already on this computer.</translation>
    </message>
    <message>
        <source>Choisissez la boutique à ouvrir sur ce poste : il en garde une copie, tenue avec celles des autres postes.</source>
        <translation>Choose the shop to open on this computer: it keeps a copy of it, kept in step with those of the other tills.</translation>
    </message>
</context>
<context>
    <name>ServerShopsModel</name>
    <message>
        <source>(sans nom) %1</source>
        <translation>(no name) %1</translation>
    </message>
    <message>
        <source>%1 — déjà sur ce poste</source>
        <translation>%1 — already on this computer</translation>
    </message>
    <message>
        <source>aucune ligne</source>
        <translation>no line</translation>
    </message>
    <message>
        <source>Cette boutique est déjà sur ce poste</source>
        <translation>This shop is already on this computer</translation>
    </message>
    <message>
        <source>Boutique</source>
        <translation>Shop</translation>
    </message>
    <message>
        <source>Ville</source>
        <translation>Town</translation>
    </message>
    <message>
        <source>Lignes</source>
        <translation>Lines</translation>
    </message>
    <message>
        <source>Dernière ligne</source>
        <translation>Last line</translation>
    </message>
</context>
<context>
    <name>ServerShopsOffer</name>
    <message>
        <source>Ce poste garde une copie de chacune et les montre ici</source>
        <translation>This computer keeps a copy of each one and shows them here</translation>
    </message>
    <message>
        <source>Ajouter la boutique « %1 » du serveur</source>
        <translation>Add the shop “%1” from the server</translation>
    </message>
    <message>
        <source>Ajouter les %1 boutiques du serveur</source>
        <translation>Add the %1 shops from the server</translation>
    </message>
    <message>
        <source>❌ Les boutiques du serveur n’ont pas toutes pu être ajoutées : </source>
        <translation>❌ Not all the shops on the server could be added: </translation>
    </message>
</context>
<context>
    <name>ShopDialog</name>
    <message>
        <source>Avancé ▸</source>
        <translation>Advanced ▸</translation>
    </message>
    <message>
        <source>Serveur PostgreSQL (facultatif)</source>
        <translation>PostgreSQL server (optional)</translation>
    </message>
    <message>
        <source>host=serveur dbname=boutiquier user=caisse</source>
        <translation>host=server dbname=boutiquier user=till</translation>
    </message>
    <message>
        <source>Mot de passe (facultatif)</source>
        <translation>Password (optional)</translation>
    </message>
    <message>
        <source>Vide : la boutique reste sur ce poste.</source>
        <translation>Empty: the shop stays on this computer.</translation>
    </message>
    <message>
        <source>Jamais mis dans les préférences : il va dans le fichier de mots de passe de PostgreSQL de ce poste (%1), lisible par vous seul.</source>
        <translation>Never put in the preferences: it goes into this computer&apos;s PostgreSQL password file (%1), readable by you alone.</translation>
    </message>
    <message>
        <source>Tester la connexion</source>
        <translation>Test the connection</translation>
    </message>
    <message>
        <source>Avancé ▾</source>
        <translation>Advanced ▾</translation>
    </message>
    <message>
        <source>Nouvelle boutique</source>
        <translation>New shop</translation>
    </message>
    <message>
        <source>Nom de la boutique</source>
        <translation>Name of the shop</translation>
    </message>
    <message>
        <source>Ville</source>
        <translation>Town</translation>
    </message>
    <message>
        <source>Créer</source>
        <translation>Create</translation>
    </message>
    <message>
        <source>Modifier la boutique</source>
        <translation>Edit the shop</translation>
    </message>
    <message>
        <source>Nom</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Enregistrer</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Le mot de passe ne doit pas être dans la chaîne de connexion : tapez-le dans le champ « Mot de passe ».</source>
        <translation>The password must not be in the connection string: type it in the “Password” field.</translation>
    </message>
    <message>
        <source>❌ Le mot de passe n’a pas pu être gardé : </source>
        <translation>❌ The password could not be kept: </translation>
    </message>
    <message>
        <source>Aucun serveur : la boutique reste sur ce poste.</source>
        <translation>No server: the shop stays on this computer.</translation>
    </message>
    <message>
        <source>Connexion en cours…</source>
        <translation>Connecting…</translation>
    </message>
    <message>
        <source>✅ Connexion réussie (base « %1 »).</source>
        <translation>✅ Connected (database “%1”).</translation>
    </message>
    <message>
        <source>Le nom de la boutique est requis.</source>
        <translation>The shop&apos;s name is required.</translation>
    </message>
    <message>
        <source>❌ La boutique n&apos;a pas pu être créée : </source>
        <translation>❌ The shop could not be created: </translation>
    </message>
    <message>
        <source>Pour changer de serveur, rapatriez d’abord la boutique sur ce poste.</source>
        <translation>To change servers, first bring the shop back to this computer.</translation>
    </message>
    <message>
        <source>Déplacer vers un serveur</source>
        <translation>Move to a server</translation>
    </message>
    <message>
        <source>Rapatrier sur ce poste</source>
        <translation>Bring back to this computer</translation>
    </message>
    <message>
        <source>Copier toutes les lignes de « %1 » sur le serveur ? Le fichier de ce poste reste tel quel.</source>
        <translation>Copy every line of “%1” to the server? The file on this computer stays as it is.</translation>
    </message>
    <message>
        <source>Copier toutes les lignes de « %1 » du serveur dans un nouveau fichier de ce poste ? Les lignes du serveur restent.</source>
        <translation>Copy every line of “%1” from the server into a new file on this computer? The server&apos;s lines stay.</translation>
    </message>
    <message>
        <source>Déplacer</source>
        <translation>Move</translation>
    </message>
    <message>
        <source>Rapatrier</source>
        <translation>Bring back</translation>
    </message>
    <message>
        <source>❌ La boutique n&apos;a pas pu être enregistrée : </source>
        <translation>❌ The shop could not be saved: </translation>
    </message>
    <message>
        <source>❌ L’autorité de certification n’a pas pu être gardée : </source>
        <translation>❌ The certificate authority could not be kept: </translation>
    </message>
    <message>
        <source>Voir les boutiques du serveur</source>
        <translation>See the shops on the server</translation>
    </message>
    <message>
        <source>Nouvelle boutique sur ce serveur</source>
        <translation>New shop on this server</translation>
    </message>
    <message>
        <source>Une boutique de ce serveur n’est pas encore sur ce poste : « Voir les boutiques du serveur » pour l’ouvrir.</source>
        <translation>A shop of this server is not on this computer yet: “See the shops on the server” to open it.</translation>
    </message>
    <message>
        <source>%1 boutiques de ce serveur ne sont pas encore sur ce poste : « Voir les boutiques du serveur » pour en ouvrir une.</source>
        <translation>%1 shops of this server are not on this computer yet: “See the shops on the server” to open one.</translation>
    </message>
    <message>
        <source>Tapez d’abord le serveur dans le champ ci-dessus.</source>
        <translation>First type the server in the field above.</translation>
    </message>
    <message>
        <source>❌ La boutique n&apos;a pas pu être ajoutée à ce poste : </source>
        <translation>❌ The shop could not be added to this computer: </translation>
    </message>
</context>
<context>
    <name>ShopFileActions</name>
    <message>
        <source>Sauvegarde réussie ✅ : </source>
        <translation>Backup done ✅: </translation>
    </message>
    <message>
        <source>Erreur lors de la sauvegarde  ❌:  </source>
        <translation>Backup failed  ❌:  </translation>
    </message>
    <message>
        <source>⚠️ L&apos;horloge de l&apos;ordinateur indique le %1, avant la dernière copie automatique de la boutique (du %2) : vérifiez la date et l&apos;heure.</source>
        <translation>⚠️ The computer&apos;s clock says %1, before the shop&apos;s last automatic copy (of %2): check the date and time.</translation>
    </message>
    <message>
        <source>❌ Sauvegarde automatique impossible : </source>
        <translation>❌ Automatic backup failed: </translation>
    </message>
    <message>
        <source>aucune ligne</source>
        <translation>no line</translation>
    </message>
    <message>
        <source> lignes</source>
        <translation> lines</translation>
    </message>
    <message>
        <source>Copie du %1 à %2 — %3</source>
        <translation>Copy of %1 at %2 — %3</translation>
    </message>
    <message>
        <source>Autre fichier…</source>
        <translation>Another file…</translation>
    </message>
    <message>
        <source>Restaurer</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>Restaurer « %1 » depuis une copie de chaque jour, ou depuis un autre fichier :</source>
        <translation>Restore “%1” from a daily copy, or from another file:</translation>
    </message>
    <message>
        <source>Choisir</source>
        <translation>Choose</translation>
    </message>
    <message>
        <source>Remplacer</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>✅ Lignes restaurées sur le serveur pour </source>
        <translation>✅ Lines restored on the server for </translation>
    </message>
    <message>
        <source>. Les anciennes lignes sont conservées : </source>
        <translation>. The former lines are kept: </translation>
    </message>
    <message>
        <source>✅ Base restaurée pour </source>
        <translation>✅ Database restored for </translation>
    </message>
    <message>
        <source>. L&apos;ancienne base est conservée : </source>
        <translation>. The former database is kept: </translation>
    </message>
    <message>
        <source>❌ Erreur lors de la restauration : </source>
        <translation>❌ The restore failed: </translation>
    </message>
    <message>
        <source>illisible</source>
        <translation>unreadable</translation>
    </message>
    <message>
        <source> ligne</source>
        <translation> line</translation>
    </message>
    <message>
        <source>la copie du %1 à %2</source>
        <translation>the copy of %1 at %2</translation>
    </message>
    <message>
        <source>Remplacer les lignes de « %1 » (%2) par celles de %3 (%4) ?</source>
        <translation>Replace the lines of “%1” (%2) with those of %3 (%4)?</translation>
    </message>
    <message>
        <source>Remplacer les lignes de « %1 » par celles de %2 (%3) ?</source>
        <translation>Replace the lines of “%1” with those of %2 (%3)?</translation>
    </message>
</context>
<context>
    <name>ShopFileBackup</name>
    <message>
        <source>impossible de lire %1 : %2</source>
        <translation>%1 could not be read: %2</translation>
    </message>
    <message>
        <source>le fichier n&apos;est pas une base SQLite : %1</source>
        <translation>the file is not an SQLite database: %1</translation>
    </message>
    <message>
        <source>base SQLite endommagée (%1) : %2</source>
        <translation>damaged SQLite database (%1): %2</translation>
    </message>
    <message>
        <source>la base ne contient pas de table articles : %1</source>
        <translation>the database has no articles table: %1</translation>
    </message>
    <message>
        <source>fichier introuvable : %1</source>
        <translation>file not found: %1</translation>
    </message>
    <message>
        <source>impossible de créer le dossier %1</source>
        <translation>the folder %1 could not be created</translation>
    </message>
    <message>
        <source>impossible de nommer la copie %1 : %2</source>
        <translation>the copy %1 could not be named: %2</translation>
    </message>
    <message>
        <source>dossier des téléchargements introuvable</source>
        <translation>downloads folder not found</translation>
    </message>
</context>
<context>
    <name>ShopFileFormat</name>
    <message>
        <source>le fichier %1 est d’un format plus récent (version %2) que celui de ce programme (version %3) : il a été écrit par une version plus récente ; mettez le programme à jour. Le fichier n’a pas été modifié.</source>
        <translation>the file %1 is of a newer format (version %2) than this program&apos;s (version %3): it was written by a newer version; update the program. The file was not changed.</translation>
    </message>
    <message>
        <source>le fichier %1 n’est pas celui d’une boutique : il n’a pas de table « %2 » (tables : %3). Le fichier n’a pas été modifié.</source>
        <translation>the file %1 is not a shop&apos;s: it has no table &quot;%2&quot; (tables: %3). The file was not changed.</translation>
    </message>
    <message>
        <source>la table « %1 » du fichier %2 n’a pas les colonnes d’une boutique (manquantes : %3). Le fichier n’a pas été modifié.</source>
        <translation>the table &quot;%1&quot; of the file %2 does not have a shop&apos;s columns (missing: %3). The file was not changed.</translation>
    </message>
    <message>
        <source>le fichier %1 est vide (0 octet) : son contenu a été perdu (coupure de courant, disque plein, outil de copie). Restaurez une copie de la boutique.</source>
        <translation>the file %1 is empty (0 bytes): its content was lost (a power cut, a full disk, a copying tool). Restore a copy of the shop.</translation>
    </message>
</context>
<context>
    <name>ShopJournal</name>
    <message>
        <source>opération du journal illisible (abîmée, ou écrite par un autre programme) : elle ne peut pas être envoyée au serveur</source>
        <translation>unreadable journal operation (damaged, or written by another program): it cannot be sent to the server</translation>
    </message>
    <message>
        <source>cette ligne n’est pas encore dans la copie de la boutique sur ce poste : réessayez quand le serveur répond</source>
        <translation>this line is not yet in this till&apos;s copy of the shop: try again when the server answers</translation>
    </message>
</context>
<context>
    <name>ShopMoves</name>
    <message>
        <source>la boutique est déjà sur un serveur</source>
        <translation>the shop is already on a server</translation>
    </message>
    <message>
        <source>la boutique est déjà sur ce poste</source>
        <translation>the shop is already on this computer</translation>
    </message>
    <message>
        <source>la boutique n’est pas sur un serveur</source>
        <translation>the shop is not on a server</translation>
    </message>
    <message>
        <source>%1 opération(s) de ce poste attendent encore le serveur : réessayez une fois qu’elles y sont</source>
        <translation>%1 operation(s) of this till are still waiting for the server: try again once they are there</translation>
    </message>
</context>
<context>
    <name>ShopOperations</name>
    <message>
        <source>aucune entreprise n’est enregistrée sur ce poste</source>
        <translation>no company is recorded on this computer</translation>
    </message>
    <message>
        <source>aucune boutique ne porte l’identifiant « %1 » : elle a peut-être été supprimée</source>
        <translation>no shop has the id “%1”: it may have been deleted</translation>
    </message>
</context>
<context>
    <name>ShopScreen</name>
    <message>
        <source>Ajouter un article</source>
        <translation>Add an article</translation>
    </message>
    <message>
        <source>Ajouter un achat</source>
        <translation>Add a purchase</translation>
    </message>
    <message>
        <source>Ajouter une vente</source>
        <translation>Add a sale</translation>
    </message>
    <message>
        <source>Comptes</source>
        <translation>Accounts</translation>
    </message>
    <message>
        <source>Urgent Stock</source>
        <translation>Urgent Stock</translation>
    </message>
    <message>
        <source>Sauvegarder</source>
        <translation>Back up</translation>
    </message>
    <message>
        <source>Exporter</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Revenir au choix des boutiques (Alt+Début)</source>
        <translation>Back to the choice of shops (Alt+Home)</translation>
    </message>
    <message>
        <source>Voir les articles au minimum ou en dessous, et combien en commander (Alt+U)</source>
        <translation>See the articles at or below their minimum, and how many to order (Alt+U)</translation>
    </message>
    <message>
        <source>Enregistrer une copie de la boutique dans vos téléchargements (Alt+S)</source>
        <translation>Save a copy of the shop in your downloads (Alt+S)</translation>
    </message>
    <message>
        <source>Exporter la liste affichée : tableur, PDF (Alt+E) ou impression (Ctrl+P)</source>
        <translation>Export the list shown: spreadsheet, PDF (Alt+E) or print (Ctrl+P)</translation>
    </message>
    <message>
        <source>Onglets</source>
        <translation>Tabs</translation>
    </message>
    <message>
        <source>❌ Retour aux boutiques impossible : </source>
        <translation>❌ Could not go back to the shops: </translation>
    </message>
    <message>
        <source>Fichier introuvable</source>
        <translation>File not found</translation>
    </message>
    <message>
        <source>Restaurer la copie du %1</source>
        <translation>Restore the copy of %1</translation>
    </message>
    <message>
        <source>Commencer vide</source>
        <translation>Start empty</translation>
    </message>
    <message>
        <source>❌ Erreur lors de la restauration : </source>
        <translation>❌ The restore failed: </translation>
    </message>
    <message>
        <source>✅ Copie du %1 restaurée</source>
        <translation>✅ Copy of %1 restored</translation>
    </message>
    <message>
        <source>Articles</source>
        <translation>Articles</translation>
    </message>
    <message>
        <source>Inventaires</source>
        <translation>Stock entries</translation>
    </message>
    <message>
        <source>Achats</source>
        <translation>Purchases</translation>
    </message>
    <message>
        <source>Ventes</source>
        <translation>Sales</translation>
    </message>
    <message>
        <source>Les opérations faites hors ligne que le serveur a refusées : les garder ou les abandonner</source>
        <translation>The operations made offline that the server refused: keep or drop them</translation>
    </message>
    <message>
        <source>Réessayer</source>
        <translation>Try again</translation>
    </message>
    <message>
        <source>Joindre le serveur maintenant et lui envoyer les opérations en attente</source>
        <translation>Reach the server now and send it the waiting operations</translation>
    </message>
    <message>
        <source>Hors ligne — %1 opération en attente</source>
        <translation>Offline — %1 operation waiting</translation>
    </message>
    <message>
        <source>Hors ligne — %1 opérations en attente</source>
        <translation>Offline — %1 operations waiting</translation>
    </message>
    <message>
        <source>Les listes montrent la copie de la boutique gardée sur ce poste ; les opérations en attente partent dès que le serveur répond.</source>
        <translation>The lists show the copy of the shop kept on this till; the waiting operations leave as soon as the server answers.</translation>
    </message>
    <message>
        <source>À vérifier (%1)</source>
        <translation>To check (%1)</translation>
    </message>
    <message>
        <source>Importer</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>Ajouter à la liste affichée les lignes d&apos;un fichier CSV (tableur ou export) (Alt+I)</source>
        <translation>Add the lines of a CSV file (spreadsheet or export) to the list shown (Alt+I)</translation>
    </message>
    <message>
        <source>❌ Fichier illisible : %1 (%2)</source>
        <translation>❌ Unreadable file: %1 (%2)</translation>
    </message>
    <message>
        <source>Fichier déjà importé</source>
        <translation>File already imported</translation>
    </message>
    <message>
        <source>Ce fichier a déjà été importé dans « %1 » le %2 (%3 lignes). L&apos;importer encore ?</source>
        <translation>This file was already imported into “%1” on %2 (%3 lines). Import it again?</translation>
    </message>
    <message>
        <source>Importer encore</source>
        <translation>Import again</translation>
    </message>
    <message>
        <source>Transférer</source>
        <translation>Transfer</translation>
    </message>
    <message>
        <source>Faire passer du stock de l&apos;article choisi dans « Articles » à une autre boutique (Alt+T)</source>
        <translation>Move stock of the item chosen in “Articles” to another shop (Alt+T)</translation>
    </message>
    <message>
        <source> — copie incomplète</source>
        <translation> — copy incomplete</translation>
    </message>
    <message>
        <source>La copie n’a pas encore été lue du serveur : les listes ne montrent que les opérations faites sur ce poste depuis. Elle le sera dès qu’il répond.</source>
        <translation>The copy has not been read from the server yet: the lists show only the operations made on this till since. It will be as soon as the server answers.</translation>
    </message>
    <message>
        <source>Lecture de la boutique depuis le serveur… les ventes sont déjà enregistrées sur ce poste</source>
        <translation>Reading the shop from the server… sales are already saved on this till</translation>
    </message>
    <message>
        <source>Le fichier de la boutique « %1 » est vide (0 octet) : %2

Son contenu a été perdu (coupure de courant, disque plein, outil de copie).</source>
        <translation>The file of the shop &quot;%1&quot; is empty (0 bytes): %2

Its content was lost (a power cut, a full disk, a copying tool).</translation>
    </message>
    <message>
        <source>Le fichier de la boutique « %1 » est introuvable : %2</source>
        <translation>The file of the shop &quot;%1&quot; cannot be found: %2</translation>
    </message>
    <message>
        <source>Sa copie automatique la plus récente date du %1 : la restaurer, ou commencer la boutique vide ?</source>
        <translation>Its newest automatic copy is of %1: restore it, or start the shop empty?</translation>
    </message>
    <message>
        <source>Elle n’a aucune copie automatique. Si elle avait des lignes, remettez son fichier en place ou restaurez une sauvegarde (« Restaurer » dans la liste des boutiques) ; sinon, commencez-la vide.</source>
        <translation>It has no automatic copy. If it had lines, put its file back in place or restore a backup (&quot;Restore&quot; in the list of shops); otherwise, start it empty.</translation>
    </message>
    <message>
        <source>Fichier vide</source>
        <translation>Empty file</translation>
    </message>
    <message>
        <source>impossible de retirer %1</source>
        <translation>cannot remove %1</translation>
    </message>
    <message>
        <source>❌ </source>
        <translation>❌ </translation>
    </message>
    <message>
        <source>❌ Fichier refusé : %1 — %2</source>
        <translation>❌ File refused: %1 — %2</translation>
    </message>
    <message>
        <source>Historique</source>
        <translation>History</translation>
    </message>
    <message>
        <source>Qui a modifié ou supprimé quelle ligne, et quand ; rétablir une ligne supprimée (Alt+H ; Ctrl+H : l&apos;historique de la ligne choisie)</source>
        <translation>Who changed or deleted which line, and when; restore a deleted line (Alt+H; Ctrl+H: the history of the chosen line)</translation>
    </message>
    <message>
        <source>Postes et droits</source>
        <translation>Tills and rights</translation>
    </message>
    <message>
        <source>Les comptes des postes de caisse et les boutiques données à chacun</source>
        <translation>The accounts of the tills and the shops given to each one</translation>
    </message>
    <message>
        <source> — votre écriture en attente est gardée sur ce poste</source>
        <translation> — your waiting write is kept on this till</translation>
    </message>
    <message>
        <source> — vos %1 écritures en attente sont gardées sur ce poste</source>
        <translation> — your %1 waiting writes are kept on this till</translation>
    </message>
    <message>
        <source>⚠️ La copie de ce poste n’a pas pu prendre les changements du serveur : %1</source>
        <translation>⚠️ This till&apos;s copy could not take the server&apos;s changes: %1</translation>
    </message>
</context>
<context>
    <name>ShopSnapshot</name>
    <message>
        <source>la copie relue ne correspond pas aux lignes d’origine : rien n’a été écrit</source>
        <translation>the copy read back does not match the original lines: nothing was written</translation>
    </message>
    <message>
        <source>des lignes du fichier sont illisibles (%1) : réparez le fichier avant de déplacer la boutique</source>
        <translation>some lines of the file are unreadable (%1): repair the file before moving the shop</translation>
    </message>
    <message>
        <source>des lignes du serveur sont illisibles (%1) : corrigez-les sur le serveur avant de rapatrier la boutique</source>
        <translation>some lines on the server are unreadable (%1): correct them on the server before bringing the shop back</translation>
    </message>
    <message>
        <source>le fichier de la boutique contient déjà des lignes</source>
        <translation>the shop&apos;s file already holds lines</translation>
    </message>
    <message>
        <source>le serveur contient déjà des lignes de cette boutique</source>
        <translation>the server already holds lines of this shop</translation>
    </message>
</context>
<context>
    <name>ShopSync</name>
    <message>
        <source>les deux quantités ensemble dépassent ce qu’une ligne peut tenir : abandonnez l’une d’elles</source>
        <translation>both quantities together exceed what a line can hold: drop one of them</translation>
    </message>
</context>
<context>
    <name>Spinner</name>
    <message>
        <source>Chargement</source>
        <translation>Loading</translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>Impossible de créer le dossier de l&apos;application : %1</source>
        <translation>The application&apos;s folder could not be created: %1</translation>
    </message>
    <message>
        <source>
Une copie du fichier a été conservée : </source>
        <translation>
A copy of the file was kept: </translation>
    </message>
    <message>
        <source>La fiche de l&apos;entreprise enregistrée est illisible : %1</source>
        <translation>The stored company record is unreadable: %1</translation>
    </message>
</context>
<context>
    <name>StockColumn</name>
    <message>
        <source>Libellé</source>
        <translation>Label</translation>
    </message>
    <message>
        <source>Quantité</source>
        <translation>Quantity</translation>
    </message>
    <message>
        <source>Prix</source>
        <translation>Price</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Montant</source>
        <translation>Amount</translation>
    </message>
    <message>
        <source>Minimum</source>
        <translation>Minimum</translation>
    </message>
    <message>
        <source>À commander</source>
        <translation>To order</translation>
    </message>
    <message>
        <source>Actions</source>
        <translation>Actions</translation>
    </message>
    <message>
        <source>Transfert vers %1</source>
        <translation>Transfer to %1</translation>
    </message>
    <message>
        <source>Transfert de %1</source>
        <translation>Transfer from %1</translation>
    </message>
    <message>
        <source>%1 « %2 » transférés vers %3</source>
        <translation>%1 “%2” transferred to %3</translation>
    </message>
    <message>
        <source>%1 « %2 » reçus de %3</source>
        <translation>%1 “%2” received from %3</translation>
    </message>
    <message>
        <source> : ni vente ni achat, le stock passe d&apos;une boutique à l&apos;autre, sans montant.</source>
        <translation>: neither a sale nor a purchase, the stock moves from one shop to the other, with no amount.</translation>
    </message>
</context>
<context>
    <name>StockDatabase</name>
    <message>
        <source>Identifiant de boutique refusé : « %1 » ne peut pas nommer un fichier de ce dossier.</source>
        <translation>Shop id refused: “%1” cannot name a file of this folder.</translation>
    </message>
    <message>
        <source>⚠️ Aucune boutique sélectionnée — impossible d&apos;ouvrir la base !</source>
        <translation>⚠️ No shop selected — the database cannot be opened!</translation>
    </message>
</context>
<context>
    <name>StockLines</name>
    <message>
        <source>une ligne enregistrée sur un autre poste n’a pas pu être lue : </source>
        <translation>a line saved on another computer could not be read: </translation>
    </message>
    <message>
        <source>la ligne enregistrée est introuvable dans la base</source>
        <translation>the saved line is not found in the database</translation>
    </message>
    <message>
        <source>la ligne n&apos;existe plus dans la base</source>
        <translation>the line no longer exists in the database</translation>
    </message>
</context>
<context>
    <name>StockTransfer</name>
    <message>
        <source>Choisissez une autre boutique que celle qui donne.</source>
        <translation>Choose another shop than the one giving.</translation>
    </message>
    <message>
        <source>La quantité à transférer doit être positive.</source>
        <translation>The quantity to transfer must be positive.</translation>
    </message>
    <message>
        <source>Choisissez l&apos;article à transférer.</source>
        <translation>Choose the item to transfer.</translation>
    </message>
    <message>
        <source>La boutique « %1 » n&apos;a pas de fichier : elle n&apos;a rien à transférer.</source>
        <translation>The shop “%1” has no file: it has nothing to transfer.</translation>
    </message>
</context>
<context>
    <name>TillAccountsModel</name>
    <message>
        <source>Toutes les boutiques</source>
        <translation>Every shop</translation>
    </message>
    <message>
        <source>aucun pour l’instant</source>
        <translation>none yet</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>%1 — %2 : synchronisé le %3, %4 en attente, %5 à vérifier</source>
        <translation>%1 — %2: synced on %3, %4 waiting, %5 to check</translation>
    </message>
    <message>
        <source>Oui</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Désactivé</source>
        <translation>Disabled</translation>
    </message>
    <message>
        <source>aucune</source>
        <translation>none</translation>
    </message>
    <message>
        <source>Chaque poste du compte, et quand il s’est synchronisé pour la dernière fois</source>
        <translation>Each till of the account, and when it last synced</translation>
    </message>
    <message>
        <source>Compte</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>Connexion</source>
        <translation>Login</translation>
    </message>
    <message>
        <source>Boutiques données</source>
        <translation>Shops given</translation>
    </message>
    <message>
        <source>Postes</source>
        <translation>Tills</translation>
    </message>
    <message>
        <source>En attente</source>
        <translation>Waiting</translation>
    </message>
    <message>
        <source>À vérifier</source>
        <translation>To check</translation>
    </message>
</context>
<context>
    <name>TillsAndRightsScreen</name>
    <message>
        <source>Postes et droits</source>
        <translation>Tills and rights</translation>
    </message>
    <message>
        <source>Actualiser</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Relire les comptes et ce que chaque poste a dit de sa copie</source>
        <translation>Read the accounts again, and what each till said about its copy</translation>
    </message>
    <message>
        <source>Chaque poste de caisse se connecte au serveur avec un compte de caisse, qui ne tient que les boutiques que vous lui donnez. Un changement arrive sur ses postes en quelques secondes.</source>
        <translation>Each till connects to the server with a till account, which holds only the shops you give it. A change reaches its tills within a few seconds.</translation>
    </message>
    <message>
        <source>Comptes de caisse</source>
        <translation>Till accounts</translation>
    </message>
    <message>
        <source>Nouveau compte…</source>
        <translation>New account…</translation>
    </message>
    <message>
        <source>Créer le compte d’un poste de caisse : son nom et son mot de passe</source>
        <translation>Create the account of a till: its name and its password</translation>
    </message>
    <message>
        <source>Désactiver</source>
        <translation>Disable</translation>
    </message>
    <message>
        <source>Empêcher le compte choisi de se connecter, ou le laisser se connecter de nouveau</source>
        <translation>Stop the chosen account from connecting, or let it connect again</translation>
    </message>
    <message>
        <source>Donner une boutique…</source>
        <translation>Give a shop…</translation>
    </message>
    <message>
        <source>Laisser le compte choisi tenir une boutique du serveur, ou toutes</source>
        <translation>Let the chosen account hold one shop of the server, or all of them</translation>
    </message>
    <message>
        <source>Retirer la boutique</source>
        <translation>Remove the shop</translation>
    </message>
    <message>
        <source>Reprendre au compte choisi une boutique donnée ; ses opérations en attente restent sur ses postes</source>
        <translation>Take a given shop back from the chosen account; its waiting operations stay on its tills</translation>
    </message>
    <message>
        <source>Supprimer la boutique du serveur…</source>
        <translation>Delete the shop from the server…</translation>
    </message>
    <message>
        <source>Le serveur n’accepte plus de lignes de la boutique ; les siennes y restent</source>
        <translation>The server no longer accepts lines for the shop; the ones it has stay there</translation>
    </message>
    <message>
        <source>Réactiver</source>
        <translation>Re-enable</translation>
    </message>
    <message>
        <source>Choisissez d’abord un compte dans la liste</source>
        <translation>First choose an account in the list</translation>
    </message>
    <message>
        <source>✅ Compte « %1 » créé : donnez-lui une boutique</source>
        <translation>✅ Account “%1” created: give it a shop</translation>
    </message>
    <message>
        <source>Toutes les boutiques</source>
        <translation>Every shop</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>Donner une boutique</source>
        <translation>Give a shop</translation>
    </message>
    <message>
        <source>Quelle boutique le compte « %1 » tient-il ?</source>
        <translation>Which shop does the account “%1” hold?</translation>
    </message>
    <message>
        <source>Donner</source>
        <translation>Give</translation>
    </message>
    <message>
        <source>« %1 » donnée au compte « %2 »</source>
        <translation>“%1” given to the account “%2”</translation>
    </message>
    <message>
        <source>Le compte « %1 » n’a aucune boutique</source>
        <translation>The account “%1” has no shop</translation>
    </message>
    <message>
        <source>Quelle boutique reprendre au compte « %1 » ?</source>
        <translation>Which shop to take back from the account “%1”?</translation>
    </message>
    <message>
        <source>Retirer</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>« %1 » retirée au compte « %2 » : ses opérations en attente restent sur ses postes</source>
        <translation>“%1” removed from the account “%2”: its waiting operations stay on its tills</translation>
    </message>
    <message>
        <source>Désactiver le compte</source>
        <translation>Disable the account</translation>
    </message>
    <message>
        <source>Les postes du compte « %1 » ne pourront plus se connecter au serveur ; ce qu’ils ont en attente reste sur eux.</source>
        <translation>The tills of the account “%1” will no longer be able to connect to the server; what they have waiting stays on them.</translation>
    </message>
    <message>
        <source>Compte « %1 » réactivé</source>
        <translation>Account “%1” re-enabled</translation>
    </message>
    <message>
        <source>Compte « %1 » désactivé</source>
        <translation>Account “%1” disabled</translation>
    </message>
    <message>
        <source>Ce serveur n’a aucune boutique à supprimer</source>
        <translation>This server has no shop to delete</translation>
    </message>
    <message>
        <source>Supprimer la boutique du serveur</source>
        <translation>Delete the shop from the server</translation>
    </message>
    <message>
        <source>Quelle boutique supprimer du serveur ?</source>
        <translation>Which shop to delete from the server?</translation>
    </message>
    <message>
        <source>Choisir</source>
        <translation>Choose</translation>
    </message>
    <message>
        <source>Supprimer « %1 » du serveur ? Ses lignes y restent, mais il n’en accepte plus de nouvelles ; les postes qui la tiennent en sont avertis et gardent leurs opérations à vérifier.</source>
        <translation>Delete “%1” from the server? Its lines stay there, but it no longer accepts new ones; the tills that hold it are told and keep their operations to check.</translation>
    </message>
    <message>
        <source>Supprimer</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>« %1 » supprimée du serveur</source>
        <translation>“%1” deleted from the server</translation>
    </message>
    <message>
        <source>Le compte « %1 » tient déjà toutes les boutiques</source>
        <translation>The account “%1” already holds every shop</translation>
    </message>
</context>
<context>
    <name>TransferDialog</name>
    <message>
        <source>Transférer</source>
        <translation>Transfer</translation>
    </message>
    <message>
        <source>Transférer « %1 »</source>
        <translation>Transfer “%1”</translation>
    </message>
    <message>
        <source>&amp;De la boutique</source>
        <translation>&amp;From shop</translation>
    </message>
    <message>
        <source>&amp;Vers la boutique</source>
        <translation>&amp;To shop</translation>
    </message>
    <message>
        <source>&amp;Quantité</source>
        <translation>&amp;Quantity</translation>
    </message>
    <message>
        <source>Une vente à 0 dans la première boutique et un achat à 0 dans la seconde : le stock passe de l&apos;une à l&apos;autre, sans montant.</source>
        <translation>A sale at 0 in the first shop and a purchase at 0 in the second: the stock moves from one to the other, with no amount.</translation>
    </message>
    <message>
        <source>Stock de cette boutique inconnu ici.</source>
        <translation>This shop&apos;s stock is not known here.</translation>
    </message>
    <message>
        <source>En stock : %1</source>
        <translation>In stock: %1</translation>
    </message>
    <message>
        <source>✅ %1 « %2 » transférés de %3 à %4</source>
        <translation>✅ %1 “%2” transferred from %3 to %4</translation>
    </message>
    <message>
        <source> · la ligne de %1 part vers son serveur depuis ce poste</source>
        <translation> · the line of %1 goes to its server from this till</translation>
    </message>
    <message>
        <source>« %1 » n&apos;a que %2 « %3 » à transférer.</source>
        <translation>“%1” has only %2 “%3” to transfer.</translation>
    </message>
    <message>
        <source>❌ Transfert non fait : %1</source>
        <translation>❌ Transfer not made: %1</translation>
    </message>
    <message>
        <source>Choisissez d&apos;abord la ligne de l&apos;article à transférer</source>
        <translation>First choose the row of the item to transfer</translation>
    </message>
    <message>
        <source>Il faut au moins deux boutiques pour transférer du stock</source>
        <translation>Transferring stock takes at least two shops</translation>
    </message>
    <message>
        <source>❌ Transfert non annulé : %1</source>
        <translation>❌ Transfer not undone: %1</translation>
    </message>
    <message>
        <source>↩️ Transfert annulé : %1 « %2 » rendus à %3</source>
        <translation>↩️ Transfer undone: %1 “%2” given back to %3</translation>
    </message>
    <message>
        <source>Annuler</source>
        <comment>undo the transfer</comment>
        <translation>Undo</translation>
    </message>
</context>
<context>
    <name>TransferLines</name>
    <message>
        <source>Le fichier %1 reste en mode de journal « %2 » : un transfert n&apos;y serait pas sûr.</source>
        <translation>The file %1 stays in journal mode “%2”: a transfer would not be safe there.</translation>
    </message>
</context>
<context>
    <name>WebPageScreen</name>
    <message>
        <source>Chargement en cours...</source>
        <translation>Loading...</translation>
    </message>
    <message>
        <source>Réessayer</source>
        <translation>Try again</translation>
    </message>
    <message>
        <source>Erreur de chargement : </source>
        <translation>Loading error: </translation>
    </message>
    <message>
        <source>Page inaccessible. Vérifiez la connexion Internet.</source>
        <translation>Page unreachable. Check the Internet connection.</translation>
    </message>
</context>
<context>
    <name>WebView</name>
    <message>
        <source>moteur web indisponible (%1)</source>
        <translation>web engine unavailable (%1)</translation>
    </message>
</context>
<context>
    <name>WholeFileWriter</name>
    <message>
        <source>Espace disque insuffisant : </source>
        <translation>Not enough disk space: </translation>
    </message>
    <message>
        <source>écriture impossible de </source>
        <translation>could not write </translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Boutiquier est déjà ouvert, mais ne répond pas.</source>
        <translation>Boutiquier is already open, but does not answer.</translation>
    </message>
</context>
</TS>
