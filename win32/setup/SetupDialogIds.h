// The resource numbers of the Setup dialog, shared by its resource script
// and its code (and by the tests, which drive the controls by them).
#pragma once

// Labels, which nothing looks up.
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

#define IDD_SETUP 3400
#define IDD_SETUP_SERVER 3401
#define IDD_SETUP_OAUTH 3402
#define IDD_SETUP_SIGNATURE 3403

#define IDC_SETUP_PAGES 3410

#define IDC_MAIL_PROVIDER 3420
#define IDC_MAIL_PROVIDER_NOTE 3421
#define IDC_SERVER 3422
#define IDC_PORT 3423
#define IDC_LOGIN_TYPE 3424
#define IDC_SECURITY 3425
#define IDC_ACCOUNT 3426
#define IDC_PASSWORD 3427
#define IDC_SENT_OBJECTS 3428
#define IDC_FILES 3429
#define IDC_SECRET_PLACE 3430

#define IDC_OAUTH_GROUP 3440
#define IDC_OAUTH_PROVIDER 3441
#define IDC_CLIENT_ID 3442
#define IDC_CLIENT_SECRET 3443
#define IDC_TENANT 3444
#define IDC_FLOW 3445
#define IDC_SIGN_IN 3446
#define IDC_SIGN_IN_STATUS 3447

#define IDC_SIGNATURE_SENDER 3460
#define IDC_SIGNATURE_TEXT 3461
#define IDC_SIGNATURE_HINT 3462
