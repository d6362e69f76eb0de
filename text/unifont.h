/* The face used for all Unicode drawing, chosen per language. */
#ifndef TEXT_UNIFONT_H
#define TEXT_UNIFONT_H

#define UNI_FACE_SIZE 32

extern char uniFaceName[UNI_FACE_SIZE];

/* Picks uniFaceName for the current language; nothing when none is current. */
void uniChooseFont(void);

/* Releases the font-probing surface, then the codepage conversion. */
void uniTerm(void);

#endif /* TEXT_UNIFONT_H */
